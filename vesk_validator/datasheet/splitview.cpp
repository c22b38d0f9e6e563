// Process-wide state of the data sheets: zoom factor and clipboard text.
#include "splitview.h"

#include <cmath>

namespace DATA {

double zoomFactor = 1.0;
QString clipboardText;

namespace {

const int kZoomStepsMin = 14; // 0.70
const int kZoomStepsMax = 40; // 2.00

int zoomSteps()
{
    return int(std::lround(zoomFactor * 20.0));
}

} // namespace

bool zoomIn()
{
    const int steps = zoomSteps();
    if (zoomFactor >= 2.0 || steps >= kZoomStepsMax)
        return false;
    zoomFactor = (steps + 1) / 20.0;
    return true;
}

bool zoomOut()
{
    const int steps = zoomSteps();
    if (zoomFactor <= 0.7 || steps <= kZoomStepsMin)
        return false;
    zoomFactor = (steps - 1) / 20.0;
    return true;
}

void zoomStandard()
{
    zoomFactor = 1.0;
}

} // namespace DATA
