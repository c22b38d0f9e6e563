// The small schema of the writer tests.
#pragma once

#include <QByteArray>

QByteArray writerTestSchema();
