// The small schema of the writer tests.
#pragma once

#include <QByteArray>

QByteArray writerTestSchema();
// Repeated department elements inside a repeated unit, and an element repeated at least twice.
QByteArray departmentTestSchema();
