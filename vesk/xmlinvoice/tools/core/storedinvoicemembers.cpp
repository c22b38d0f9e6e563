// The member rows of a stored invoice.
#include "storedinvoicemembers.h"

#include "psqlitedatabase.h"

namespace StoredInvoiceMembers {

Description describe(Member member)
{
    switch (member) {
    case Member::Payer:
        return {QStringLiteral("Versichererdaten ändern"), 400, QStringLiteral("r_zahler_1_vesk"),
                QStringLiteral("r_zahler_1_vesk001.ini"), QStringLiteral("childsRRRgarant_")};
    case Member::Therapist:
        return {QStringLiteral("Therapeutdaten ändern"), 400, QStringLiteral("r_therapeuten_1_vesk"),
                QStringLiteral("r_therapeuten_1_vesk001.ini"), QStringLiteral("childsRRRtherapeut_")};
    case Member::Patient:
        break;
    }
    return {QStringLiteral("Patientendaten ändern"), 280, QStringLiteral("r_patienten_1_vesk"),
            QStringLiteral("r_patienten_1_vesk001.ini"), QStringLiteral("childsRRRkunde_")};
}

bool exists(PSQLiteDatabase *db, Member member, const QString &number)
{
    // The table name comes from describe(), never from input. The row number is selected too, so
    // a row whose other columns are all empty still counts.
    const QString sql = member == Member::Patient
                            ? QStringLiteral("SELECT DISTINCT nr,f_nr,r_nr FROM r_patienten_1_vesk WHERE r_nr = ?;")
                            : QStringLiteral("SELECT DISTINCT nr,r_nr FROM ") + describe(member).table
                                  + QStringLiteral(" WHERE r_nr = ?;");
    return db->exec(sql, {number}) > 0;
}

} // namespace StoredInvoiceMembers
