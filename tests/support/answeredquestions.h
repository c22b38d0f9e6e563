// Answers every question box of the program (ListBoxes) while it lives, for the tests that drive a
// window through its questions: each is answered with the button named answer ("" takes the
// first) and its text kept in asked, in the order asked. The answerer installed before comes back
// when it goes.
#pragma once

#include "listboxes.h"

#include <QStringList>

struct AnsweredQuestions
{
    ListBoxes::Asker old;
    QStringList asked;

    explicit AnsweredQuestions(const QString &answer)
    {
        old = ListBoxes::setAsker([this, answer](const ListBoxes::Box &box) {
            asked << box.text;
            return answer.isEmpty() ? 0 : int(box.buttons.indexOf(answer));
        });
    }
    ~AnsweredQuestions() { ListBoxes::setAsker(old); }
    AnsweredQuestions(const AnsweredQuestions &) = delete;
    AnsweredQuestions &operator=(const AnsweredQuestions &) = delete;
};
