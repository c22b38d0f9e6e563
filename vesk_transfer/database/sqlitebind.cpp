// Binding of values to prepared SQLite statements.
#include "sqlitebind.h"

#include "textencoding.h"

#include <QFile>

#include <sqlite3.h>

namespace P5 {

// The loop stops at the first bind that fails; values bound before it stay bound to the statement.
int bindSqliteValues(sqlite3_stmt *statement, const QVariantList &values, bool utf8)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        // SQLite numbers parameters from 1 while the list starts at 0, so values.at(0) goes to the
        // first "?".
        const int index = i + 1;
        int rc;
        // Tested before the type, because a null variant can still carry one: a null QString
        // becomes NULL here, not an empty text.
        if (v.isNull()) {
            rc = sqlite3_bind_null(statement, index);
        } else {
            switch (static_cast<QMetaType::Type>(v.type())) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(statement, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(statement, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. That is needed
                // because the local array is gone before the statement is stepped.
                rc = sqlite3_bind_blob(statement, index, bytes.constData(), bytes.size(),
                                       SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Types without a case of their own, such as a date, end up here as the text
                // toString() gives.
                const QByteArray bytes = TextEncoding::encode(v.toString(), utf8);
                rc = sqlite3_bind_text(statement, index, bytes.constData(), bytes.size(),
                                       SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace P5
