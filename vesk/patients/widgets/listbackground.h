// The background colour of the patient list windows and their search and button bars.
#pragma once

#include <QColor>

inline const QColor kPatientListBackground(185, 180, 180);
