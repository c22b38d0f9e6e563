// vesk_formula: computes the data sheet's formulas for vesk_validator in a process of its own,
// whose memory is bounded (see DATA::FormulaEngine).
#include "formulaengine.h"

int main(int argc, char **argv)
{
    return DATA::FormulaEngine::helperMain(argc, argv);
}
