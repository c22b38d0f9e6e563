// Lets the progress window of the base library follow a long store operation (the memory dump).
#pragma once

#include "progressbar.h"
#include "pxsddata.h"

class PXSDProgressBar : public PXSDProgress
{
public:
    explicit PXSDProgressBar(progressBar *bar) : m_bar(bar) {}
    void setTotalSteps(int steps) override
    {
        if (m_bar)
            m_bar->setTotalSteps(steps);
    }
    void setProgress(int step) override
    {
        if (m_bar)
            m_bar->setProgress(step);
    }

private:
    progressBar *m_bar;
};
