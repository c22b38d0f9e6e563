// The payer, therapist and patient rows of a stored invoice that the correction forms open: per
// member the prompt, the form configuration file and the name of its window.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace StoredInvoiceMembers {

enum class Member { Payer, Therapist, Patient };

struct Description
{
    QString caption;    // of the number prompt
    int promptWidth;    // pixels
    QString table;      // archive table of the member
    QString configFile; // below config_1/
    QString namePart;   // part of the form window's name, followed by the invoice number
};

Description describe(Member member);

// Whether the stored invoice `number` has a row of this member.
bool exists(PSQLiteDatabase *db, Member member, const QString &number);

} // namespace StoredInvoiceMembers
