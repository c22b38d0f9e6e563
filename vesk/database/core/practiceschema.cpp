// The CREATE TABLE texts of the practice database, one entry per table, in lookup order.
// Other programs read archive rows by position, so the column order here is binding.
#include "practiceschema.h"

#include "practiceglobals.h"

#include <QRegularExpression>
#include <QVector>

namespace {

// The 161 columns of a patient case; the archive copy puts r_nr in front.
const char kPatientColumns[] =
    "nr INT4, f_nr INT4, id CHAR(35), anrede CHAR(35), titel CHAR(35), name CHAR(35), "
    "gname CHAR(35), vorname CHAR(35), vorname2 CHAR(35), vorname3 CHAR(35), "
    "geschlecht CHAR(1), geb CHAR(14), zivil CHAR(35), konfess CHAR(35), "
    "sprache CHAR(35), beruf CHAR(35), b_ort CHAR(35), staat CHAR(35), adr_zus CHAR(50), "
    "postf CHAR(35), strasse CHAR(35), plz CHAR(12), ort CHAR(35), region CHAR(35), "
    "kanton CHAR(9), land CHAR(3), telP CHAR(25), faxP CHAR(25), telG CHAR(25), "
    "faxG CHAR(25), natel CHAR(25), email CHAR(70), a1_verw CHAR(35), a1_name CHAR(70), "
    "a1_adress CHAR(70), a1_tel CHAR(50), a2_verw CHAR(35), a2_name CHAR(70), "
    "a2_adress CHAR(70), a2_tel CHAR(50), a3_verw CHAR(35), a3_name CHAR(70), "
    "a3_adress CHAR(70), a3_tel CHAR(50), arb_ean CHAR(20), arb_nr CHAR(35), "
    "arb_personJN CHAR(1), arb_bez CHAR(35), arb_abt CHAR(35), arb_div CHAR(35), "
    "arb_sach CHAR(35), arb_anrede CHAR(35), arb_titel CHAR(35), arb_name CHAR(35), "
    "arb_vorname CHAR(35), arb_postf CHAR(35), arb_strasse CHAR(35), arb_plz CHAR(12), "
    "arb_ort CHAR(35), arb_land CHAR(3), arb_kanton CHAR(9), arb_tel CHAR(25), "
    "arb_tel2 CHAR(25), arb_fax CHAR(25), arb_email CHAR(70), gar_id CHAR(35), "
    "gar_personJN CHAR(1), gar_bez CHAR(35), gar_div CHAR(35), gar_abt CHAR(35), "
    "gar_sach CHAR(35), gar_anrede CHAR(35), gar_titel CHAR(35), gar_name CHAR(35), "
    "gar_vorname CHAR(35), gar_postf CHAR(35), gar_strasse CHAR(35), gar_plz CHAR(12), "
    "gar_ort CHAR(35), gar_land CHAR(3), gar_kanton CHAR(9), gar_tel CHAR(25), "
    "gar_tel2 CHAR(25), gar_fax CHAR(25), gar_email CHAR(70), eintritt CHAR(10), "
    "eintrittT CHAR(6), austritt CHAR(10), austrittT CHAR(6), diag_katalog CHAR(1), "
    "diag_code CHAR(12), diag_text CHAR(250), therapeut CHAR(140), aufg_ean CHAR(20), "
    "aufg_zsr CHAR(10), aufg_personJN CHAR(1), aufg_bez CHAR(35), aufg_abt CHAR(35), "
    "aufg_div CHAR(35), aufg_sach CHAR(35), aufg_anrede CHAR(35), aufg_titel CHAR(35), "
    "aufg_name CHAR(35), aufg_vorname CHAR(35), aufg_postf CHAR(35), "
    "aufg_strasse CHAR(35), aufg_plz CHAR(12), aufg_ort CHAR(35), aufg_land CHAR(3), "
    "aufg_kanton CHAR(9), aufg_tel CHAR(25), aufg_tel2 CHAR(25), aufg_fax CHAR(25), "
    "aufg_email CHAR(70), erb_spital CHAR(1), erb_ean CHAR(20), erb_zsr CHAR(10), "
    "erb_anrede CHAR(35), erb_titel CHAR(35), erb_name CHAR(35), erb_vorname CHAR(35), "
    "erb_postf CHAR(35), erb_strasse CHAR(35), erb_plz CHAR(12), erb_ort CHAR(35), "
    "erb_land CHAR(3), erb_kanton CHAR(9), erb_tel CHAR(25), erb_tel2 CHAR(25), "
    "erb_fax CHAR(25), erb_email CHAR(70), gesetz_kanton CHAR(2), gesetz_grund CHAR(1), "
    "gesetz_typ CHAR(1), gesetz_nr CHAR(35), gesetz_fallnr CHAR(35), "
    "gesetz_datum CHAR(14), gesetz_vertrag CHAR(35), gesetz_ahv CHAR(35), "
    "gesetz_ivg CHAR(35), gesetz_id CHAR(35), zahl_ean CHAR(20), zahl_gesetz CHAR(6), "
    "zahl_bemerk CHAR(60), zahl_firma_bez CHAR(35), zahl_firma_abt CHAR(35), "
    "zahl_firma_div CHAR(35), zahl_firma_sach CHAR(35), zahl_postf CHAR(35), "
    "zahl_strasse CHAR(35), zahl_plz CHAR(12), zahl_ort CHAR(35), zahl_land CHAR(3), "
    "zahl_kanton CHAR(9), zahl_tel CHAR(25), zahl_tel2 CHAR(25), zahl_tel3 CHAR(25), "
    "zahl_fax CHAR(25), zahl_fax2 CHAR(25), zahl_email CHAR(70), zahl_nr INT4";

// The 33 columns every invoice row starts with; the newer invoice table adds the copies of the
// patient, therapist, payer, referrer and guarantor data after them.
const char kInvoiceHeadColumns[] =
    "nr INT4, esr CHAR(60), storno CHAR(1), protect CHAR(1), release CHAR(8), "
    "mahnung CHAR(1), ref INT8, datum_uhr CHAR(22), art CHAR(3), kopie CHAR(1), "
    "vergart CHAR(2), pat_nr INT4, pat_fallnr INT4, gesamt_betrag CHAR(10), "
    "anz_betrag CHAR(10), anz_datum CHAR(10), tarmed_al_betrag FLOAT, "
    "tarmed_tl_betrag FLOAT, kantonal_betrag FLOAT, uebrige_betrag FLOAT, "
    "labor_betrag FLOAT, migel_betrag FLOAT, physio_betrag FLOAT, medi_betrag FLOAT, "
    "npfl_betrag FLOAT, tarmed_al_tpsum FLOAT, tarmed_tl_tpsum FLOAT, mwst1 FLOAT, "
    "mwst2 FLOAT, mwst3 FLOAT, bezahlt_betrag CHAR(10), bezahlt_datum CHAR(10), "
    "bezahlt_ok CHAR(1)";

// The 20 columns of an insurer of the older table; the archive copy puts r_nr in front.
const char kInsurerColumns[] =
    "nr INT4, ean CHAR(20), gesetz CHAR(6), bemerk CHAR(60), firma_bez CHAR(100), "
    "firma_abt CHAR(60), firma_div CHAR(60), firma_sach CHAR(60), postf CHAR(35), "
    "strasse CHAR(35), plz CHAR(12), ort CHAR(35), land CHAR(3), kanton CHAR(9), "
    "tel CHAR(25), tel2 CHAR(25), tel3 CHAR(25), fax CHAR(25), fax2 CHAR(25), "
    "email CHAR(70)";

// The 27 columns of a therapist.
const char kTherapistColumns[] =
    "nr INT4, ean CHAR(20), zsr CHAR(10), nif CHAR(10), mwst_nr CHAR(20), "
    "anrede CHAR(35), titel CHAR(35), name CHAR(35), vorname CHAR(35), spez CHAR(250), "
    "postf CHAR(35), strasse CHAR(35), plz CHAR(12), ort CHAR(35), land CHAR(3), "
    "kanton CHAR(9), tel CHAR(25), tel2 CHAR(25), fax CHAR(25), email CHAR(70), "
    "strassePrivat CHAR(35), plzPrivat CHAR(12), ortPrivat CHAR(35), telP CHAR(25), "
    "tel2P CHAR(25), faxP CHAR(25), emailP CHAR(70)";

// The therapist as the archive keeps it: without nif.
const char kArchivedTherapistColumns[] =
    "nr INT4, ean CHAR(20), zsr CHAR(10), mwst_nr CHAR(20), anrede CHAR(35), "
    "titel CHAR(35), name CHAR(35), vorname CHAR(35), spez CHAR(250), postf CHAR(35), "
    "strasse CHAR(35), plz CHAR(12), ort CHAR(35), land CHAR(3), kanton CHAR(9), "
    "tel CHAR(25), tel2 CHAR(25), fax CHAR(25), email CHAR(70), strassePrivat CHAR(35), "
    "plzPrivat CHAR(12), ortPrivat CHAR(35), telP CHAR(25), tel2P CHAR(25), "
    "faxP CHAR(25), emailP CHAR(70)";

// The 35 columns of a service position, open or archived (the order of ServicePosition).
const char kServicePositionColumns[] =
    "i INT8, k_nr INT4, k_f_nr INT4, r_nr INT4, th_nr INT4, pflicht CHAR(1), "
    "datum CHAR(18), anzahl FLOAT, pos_nr CHAR(20), pos_text CHAR(250), preis CHAR(8), "
    "tpal CHAR(10), tptl CHAR(10), tpw CHAR(10), tpw_tl CHAR(10), total CHAR(10), "
    "liste CHAR(4), session INT4, koerper CHAR(1), mwst CHAR(10), id_nr CHAR(20), "
    "art CHAR(1), typ CHAR(3), bezif CHAR(20), pos_text2 CHAR(100), datumEnde CHAR(18), "
    "aus_ean CHAR(20), ant_ean CHAR(20), aus_rol CHAR(1), ant_rol CHAR(1), "
    "is_al CHAR(10), es_al CHAR(10), is_tl CHAR(10), es_tl CHAR(10), val CHAR(1)";

// Tax-point values of one list: value, validity, running number from 1.
const char kTaxPointValueColumns[] =
    "wert CHAR(10), datum_von CHAR(8), datum_bis CHAR(8), nr INT4";

// One table of the schema. createTableSql() wraps the definitions into a statement, while the
// column helpers further down take that statement apart again, so the wording of the definitions
// matters as much to them as to the database.
struct TableText
{
    // Compared exactly and case-sensitively, although SQLite itself ignores the case of table
    // names. Keep the names distinct: a second entry of the same name would never be reached by
    // createTableSql(), yet practiceTableNames() would list it twice.
    QString name;
    // A comma may stand only between two columns. A type such as DECIMAL(10,2) or a table
    // constraint such as UNIQUE (a, b) would be counted and listed as further columns by
    // tableColumnCount() and columnListOfSql(). Each definition starts with the column name
    // followed by a blank.
    QString definitions;
};

// Looked up in this order; the first equal name wins.
const QVector<TableText> &tableTexts()
{
    // Built once, at the first call, and shared by reference afterwards. A change to a shared
    // column list reaches each entry that uses it, but only for tables created later; files that
    // hold the table keep their layout. Positions differ between a table and its archive: with
    // r_nr in front, column 0 of patienten_1_vesk is column 1 of r_patienten_1_vesk. For
    // therapists the missing nif makes up for r_nr, so nr moves from 0 to 1 while mwst_nr is
    // column 4 in both. The two rechpos tables have equal positions, as their common list holds
    // r_nr itself.
    static const QVector<TableText> texts = {
        {QStringLiteral("kg_medi_vesk"),
         QLatin1String(
             "nr INT8, k_nr INT4, k_f_nr INT4, datum CHAR(18), pharmacode CHAR(20), "
             "text CHAR(250), dosierung CHAR(100), bemerk CHAR(250)")},
        {QStringLiteral("kg_verlauf_vesk"),
         QLatin1String(
             "nr INT8, k_nr INT4, k_f_nr INT4, th_nr INT4, datum CHAR(18), zeit CHAR(8), "
             "titel CHAR(100), text TEXT, bemerk CHAR(250)")},
        {QStringLiteral("tpw_physiotherapie_vesk"), QLatin1String(kTaxPointValueColumns)},
        {QStringLiteral("tpw_labor_vesk"), QLatin1String(kTaxPointValueColumns)},
        {QStringLiteral("tpw_kvg_vesk"), QLatin1String(kTaxPointValueColumns)},
        {QStringLiteral("tpw_uvg_vesk"), QLatin1String(kTaxPointValueColumns)},
        {QStringLiteral("tpw_ivg_vesk"), QLatin1String(kTaxPointValueColumns)},
        {QStringLiteral("tpw_mvg_vesk"), QLatin1String(kTaxPointValueColumns)},
        {QStringLiteral("tpw_vvg_vesk"), QLatin1String(kTaxPointValueColumns)},
        {QStringLiteral("r_vesk"), QLatin1String(kInvoiceHeadColumns)},
        {QStringLiteral("r_pdf_vesk"),
         QLatin1String(
             "nr INT4, seiten CHAR(3), orig_len INT4, orig_pdf TEXT, orig_esr_len INT4, "
             "orig_esr_pdf TEXT, kopie_len INT4, kopie_pdf TEXT, kopie_esr_len INT4, "
             "kopie_esr_pdf TEXT, ez_len INT4, ez_pdf TEXT")},
        {QStringLiteral("r_opt_vesk"),
         QLatin1String(
             "nr INT4, opt TEXT, pat_nr INT4, pat_fallnr INT4")},
        {QStringLiteral("garanten_vesk"),
         QLatin1String(
             "nr INT4, anrede CHAR(35), titel CHAR(35), name CHAR(35), vorname CHAR(35), "
             "postf CHAR(35), strasse CHAR(35), plz CHAR(12), ort CHAR(35), land CHAR(3), "
             "tel CHAR(25), email CHAR(70)")},
        {QStringLiteral("zahler_1_vesk"), QLatin1String(kInsurerColumns)},
        {QStringLiteral("zahler_2_vesk"),
         QLatin1String(
             "nr INTEGER PRIMARY KEY, ean CHAR(20), ean_r CHAR(20), gesetz CHAR(6), "
             "bemerk CHAR(60), firma_bez CHAR(100), firma_abt CHAR(60), firma_div CHAR(60), "
             "firma_sach CHAR(60), postf CHAR(35), strasse CHAR(35), plz CHAR(12), ort CHAR(35), "
             "land CHAR(3), kanton CHAR(9), tel CHAR(25), tel2 CHAR(25), tel3 CHAR(25), "
             "fax CHAR(25), fax2 CHAR(25), email CHAR(70), PR CHAR(1), MP CHAR(1), TGTP CHAR(1), "
             "TG CHAR(1), TP CHAR(1), valid_from DATE, valid_to DATE, typ CHAR(3)")},
        {QStringLiteral("r_zahler_1_vesk"), QLatin1String("r_nr INT4, ") + QLatin1String(kInsurerColumns)},
        {QStringLiteral("therapeuten_vesk"),
         QLatin1String(
             "nr INT4, ean CHAR(20), zsr CHAR(10), mwst_nr CHAR(20), anrede CHAR(35), "
             "titel CHAR(35), name CHAR(35), vorname CHAR(35), spez CHAR(250), postf CHAR(35), "
             "strasse CHAR(35), plz CHAR(12), ort CHAR(35), land CHAR(3), kanton CHAR(9), "
             "tel CHAR(25), tel2 CHAR(25), fax CHAR(25), email CHAR(70), strassePrivat CHAR(35), "
             "plzPrivat CHAR(12), ortPrivat CHAR(35)")},
        {QStringLiteral("therapeuten_1_vesk"), QLatin1String(kTherapistColumns)},
        {QStringLiteral("r_therapeuten_1_vesk"),
         QLatin1String("r_nr INT4, ") + QLatin1String(kArchivedTherapistColumns)},
        {QStringLiteral("le_1_vesk"),
         QLatin1String(
             "nr INT4, ean CHAR(20), zsr CHAR(10), anrede CHAR(35), titel CHAR(35), "
             "name CHAR(35), vorname CHAR(35), spez CHAR(250), postf CHAR(35), strasse CHAR(35), "
             "plz CHAR(12), ort CHAR(35), land CHAR(3), kanton CHAR(9), tel CHAR(25), "
             "tel2 CHAR(25), fax CHAR(25), email CHAR(70)")},
        {QStringLiteral("patienten_vesk"),
         QLatin1String(
             "nr INT4, id CHAR(35), anrede CHAR(35), titel CHAR(35), name CHAR(35), "
             "gname CHAR(35), vorname CHAR(35), geschlecht CHAR(1), geb CHAR(14), zivil CHAR(35), "
             "konfess CHAR(35), sprache CHAR(35), beruf CHAR(35), b_ort CHAR(35), staat CHAR(35), "
             "adr_zus CHAR(50), postf CHAR(35), strasse CHAR(35), plz CHAR(12), ort CHAR(35), "
             "kanton CHAR(9), land CHAR(3), telP CHAR(25), telG CHAR(25), natel CHAR(25), "
             "email CHAR(70), gar_id CHAR(35), gar_personJN CHAR(1), gar_bez CHAR(35), "
             "gar_div CHAR(35), gar_abt CHAR(35), gar_sach CHAR(35), gar_anrede CHAR(35), "
             "gar_titel CHAR(35), gar_name CHAR(35), gar_vorname CHAR(35), gar_postf CHAR(35), "
             "gar_strasse CHAR(35), gar_plz CHAR(12), gar_ort CHAR(35), gar_land CHAR(3), "
             "gar_kanton CHAR(9), gar_tel CHAR(25), gar_tel2 CHAR(25), gar_fax CHAR(25), "
             "gar_email CHAR(70), eintritt CHAR(10), austritt CHAR(10), diag_katalog CHAR(1), "
             "diag_code CHAR(12), diag_text CHAR(250), therapeut CHAR(140), aufg_ean CHAR(20), "
             "aufg_zsr CHAR(10), aufg_personJN CHAR(1), aufg_bez CHAR(35), aufg_abt CHAR(35), "
             "aufg_div CHAR(35), aufg_sach CHAR(35), aufg_anrede CHAR(35), aufg_titel CHAR(35), "
             "aufg_name CHAR(35), aufg_vorname CHAR(35), aufg_postf CHAR(35), "
             "aufg_strasse CHAR(35), aufg_plz CHAR(12), aufg_ort CHAR(35), aufg_land CHAR(3), "
             "aufg_kanton CHAR(9), aufg_tel CHAR(25), aufg_tel2 CHAR(25), aufg_fax CHAR(25), "
             "aufg_email CHAR(70), gesetz_kanton CHAR(2), gesetz_grund CHAR(1), "
             "gesetz_typ CHAR(1), gesetz_nr CHAR(35), gesetz_fallnr CHAR(35), "
             "gesetz_datum CHAR(14), gesetz_vertrag CHAR(35), gesetz_ahv CHAR(35), "
             "gesetz_ivg CHAR(35), gesetz_id CHAR(35), zahl_ean CHAR(20), zahl_gesetz CHAR(6), "
             "zahl_bemerk CHAR(60), zahl_firma_bez CHAR(35), zahl_firma_abt CHAR(35), "
             "zahl_firma_div CHAR(35), zahl_firma_sach CHAR(35), zahl_postf CHAR(35), "
             "zahl_strasse CHAR(35), zahl_plz CHAR(12), zahl_ort CHAR(35), zahl_land CHAR(3), "
             "zahl_kanton CHAR(9), zahl_tel CHAR(25), zahl_tel2 CHAR(25), zahl_tel3 CHAR(25), "
             "zahl_fax CHAR(25), zahl_fax2 CHAR(25), zahl_email CHAR(70), zahl_nr INT4")},
        {QStringLiteral("patienten_1_vesk"), QLatin1String(kPatientColumns)},
        {QStringLiteral("r_patienten_1_vesk"), QLatin1String("r_nr INT4, ") + QLatin1String(kPatientColumns)},
        {QStringLiteral("rechnung_1_vesk"),
         QLatin1String(kInvoiceHeadColumns) + QLatin1String(
             ", pat_anrede CHAR(35), pat_titel CHAR(35), pat_name CHAR(35), "
             "pat_vorname CHAR(35), pat_geb CHAR(14), pat_geschlecht CHAR(1), pat_postf CHAR(35), "
             "pat_strasse CHAR(35), pat_plz CHAR(12), pat_ort CHAR(35), pat_kanton CHAR(9), "
             "pat_land CHAR(3), pat_telP CHAR(25), pat_gesetz_grund CHAR(1), "
             "pat_gesetz_typ CHAR(1), pat_gesetz_nr CHAR(35), pat_gesetz_fallnr CHAR(35), "
             "pat_gesetz_datum CHAR(14), pat_gesetz_kanton CHAR(2), pat_gesetz_ahv CHAR(35), "
             "pat_gesetz_ivg CHAR(35), pat_gesetz_vertrag CHAR(35), pat_eintritt CHAR(10), "
             "pat_austritt CHAR(10), pat_diag_katalog CHAR(1), pat_diag_code CHAR(12), "
             "pat_diag_text CHAR(250), pat_sprache CHAR(35), th_nr INT4, th_ean CHAR(20), "
             "th_zsr CHAR(10), th_nif CHAR(10), th_mwst_nr CHAR(20), th_anrede CHAR(35), "
             "th_titel CHAR(35), th_name CHAR(35), th_vorname CHAR(35), th_spez CHAR(250), "
             "th_postf CHAR(35), th_strasse CHAR(35), th_plz CHAR(12), th_ort CHAR(35), "
             "th_land CHAR(3), th_kanton CHAR(9), th_tel CHAR(25), th_tel2 CHAR(25), "
             "th_fax CHAR(25), th_email CHAR(70), th_strassePrivat CHAR(35), "
             "th_plzPrivat CHAR(12), th_ortPrivat CHAR(35), th_telP CHAR(25), th_tel2P CHAR(25), "
             "th_faxP CHAR(25), th_emailP CHAR(70), zahl_nr INT4, zahl_ean CHAR(20), "
             "zahl_gesetz CHAR(6), zahl_bemerk CHAR(60), zahl_firma_bez CHAR(100), "
             "zahl_firma_abt CHAR(60), zahl_firma_div CHAR(60), zahl_firma_sach CHAR(60), "
             "zahl_postf CHAR(35), zahl_strasse CHAR(35), zahl_plz CHAR(12), zahl_ort CHAR(35), "
             "zahl_land CHAR(3), zahl_kanton CHAR(9), zahl_tel CHAR(25), zahl_tel2 CHAR(25), "
             "zahl_tel3 CHAR(25), zahl_fax CHAR(25), zahl_fax2 CHAR(25), zahl_email CHAR(70), "
             "aufg_ean CHAR(20), aufg_zsr CHAR(10), aufg_personJN CHAR(1), aufg_bez CHAR(35), "
             "aufg_abt CHAR(35), aufg_div CHAR(35), aufg_sach CHAR(35), aufg_anrede CHAR(35), "
             "aufg_titel CHAR(35), aufg_name CHAR(35), aufg_vorname CHAR(35), "
             "aufg_postf CHAR(35), aufg_strasse CHAR(35), aufg_plz CHAR(12), aufg_ort CHAR(35), "
             "aufg_land CHAR(3), aufg_kanton CHAR(9), aufg_tel CHAR(25), aufg_tel2 CHAR(25), "
             "aufg_fax CHAR(25), aufg_email CHAR(70), gar_personJN CHAR(1), gar_bez CHAR(35), "
             "gar_div CHAR(35), gar_abt CHAR(35), gar_sach CHAR(35), gar_anrede CHAR(35), "
             "gar_titel CHAR(35), gar_name CHAR(35), gar_vorname CHAR(35), gar_postf CHAR(35), "
             "gar_strasse CHAR(35), gar_plz CHAR(12), gar_ort CHAR(35), gar_land CHAR(3), "
             "gar_kanton CHAR(9), gar_tel CHAR(25), gar_tel2 CHAR(25), gar_fax CHAR(25)")},
        {QStringLiteral("rechpos_1_vesk"), QLatin1String(kServicePositionColumns)},
        {QStringLiteral("r_rechpos_1_vesk"), QLatin1String(kServicePositionColumns)},
        {QStringLiteral("tarife_vesk"),
         QLatin1String(
             "nr CHAR(20), text CHAR(160), tp CHAR(10), sfr CHAR(8)")},
        {QStringLiteral("metatarife_vesk"),
         QLatin1String(
             "metaNr CHAR(20), anz CHAR(3), nr CHAR(20), text CHAR(250), preis CHAR(10), "
             "tpal CHAR(10), tptl CHAR(10), tpw_al CHAR(10), tpw_tl CHAR(10), total CHAR(12), "
             "liste CHAR(4)")},
        {QStringLiteral("metatarife_1_vesk"),
         QLatin1String(
             "metaNr CHAR(20), anz CHAR(3), nr CHAR(20), text CHAR(250), preis CHAR(10), "
             "tpal CHAR(10), tptl CHAR(10), tpw_al CHAR(10), tpw_tl CHAR(10), mwst CHAR(10), "
             "total CHAR(12), liste CHAR(4)")},
        {QStringLiteral("metatarife_2_vesk"),
         QLatin1String(
             "metaNr CHAR(20), anz CHAR(3), nr CHAR(20), text CHAR(250), bezif CHAR(20), "
             "preis CHAR(10), tpal CHAR(10), tptl CHAR(10), tpw_al CHAR(10), tpw_tl CHAR(10), "
             "mwst CHAR(10), total CHAR(12), liste CHAR(4)")},
        {QStringLiteral("metatitel_vesk"),
         QLatin1String(
             "nr CHAR(20), text CHAR(160)")},
    };
    return texts;
}
} // namespace

// Searches the entries one after the other and builds the statement anew at each call, so a
// changed driver in connectionSettings counts from the next call on. The statement has no IF NOT
// EXISTS: run on a table that is there already it fails, which is why the upgrade steps ask
// tableExists() first.
QString createTableSql(const QString &table)
{
    for (const TableText &entry : tableTexts()) {
        if (entry.name != table)
            continue;
        // The blanks around the brackets are relied on: the one before the closing bracket keeps
        // it apart from the last definition. For metatitel_vesk the result is "CREATE TABLE
        // metatitel_vesk ( nr CHAR(20), text CHAR(160) );".
        QString sql = QLatin1String("CREATE TABLE ") + entry.name + QLatin1String(" ( ")
                      + entry.definitions + QLatin1String(" );");
        // QIBASE is Qt's name for its InterBase and Firebird driver; these databases have no types
        // called INT4 and INT8. The replacement works on the local copy, so the shared texts keep
        // the sized names for the other drivers.
        if (connectionSettings.driver == QLatin1String("QIBASE")) {
            // The word boundaries limit the match to the whole type name: "nr INT4, ref INT8"
            // becomes "nr INT, ref INT", while the "nr INTEGER PRIMARY KEY" of zahler_2_vesk stays
            // as it is. Static, so the pattern is compiled only once.
            static const QRegularExpression sizedInt(QStringLiteral("\\bINT[48]\\b"));
            sql.replace(sizedInt, QStringLiteral("INT"));
        }
        return sql;
    }
    // The empty text is the sign for an unknown table, and the helpers below build on it:
    // tableColumnList() turns it into an empty list, tableColumnCount() into 0 and
    // columnValueMap() into an empty map.
    return QString();
}

// Picks the rows of a fixed list that belong to the table and turns each into one statement, in
// list order. The table itself must exist when the statements run; createMissingInvoiceTables()
// checks that before it executes them. An unknown table simply matches no row and gives an empty
// list.
QStringList createIndexSqls(const QString &table)
{
    // Plain character pointers to literals, so the static list needs no strings built at start;
    // they are wrapped in QLatin1String where they are used.
    struct IndexText
    {
        const char *table;
        // Without the prefix idx_, which is added when the statement is built. Index names are
        // shared by the whole database, not kept per table, so each begins with the table's name:
        // rechpos_1_vesk and r_rechpos_1_vesk can both have a "fall" index.
        const char *name;
        // Put between the brackets unchanged, so it can be a list of columns or an expression. The
        // order of the columns counts: an index on "k_nr, k_f_nr, datum" also serves a search by
        // k_nr alone or by k_nr and k_f_nr, but not one by datum alone.
        const char *columns;
        // Left out in the rows of ordinary indexes, which then take false. A unique index cannot
        // be created while two rows agree in its columns; makeServiceKeysUnique() therefore
        // renumbers such rows first, in the same transaction. SQLite counts NULLs as different
        // from one another, so rows with a NULL in one of the columns do not collide.
        bool unique = false;
    };
    // Invoice numbers are compared both as stored and as CAST(nr AS INTEGER); SQLite uses an
    // index on an expression only for the same expression, so both forms are indexed.
    static const IndexText indexes[] = {
        {"r_vesk", "r_vesk_nr", "nr"},
        {"r_vesk", "r_vesk_nr_zahl", "CAST(nr AS INTEGER)"},
        {"r_vesk", "r_vesk_datum_uhr", "datum_uhr"},
        {"r_pdf_vesk", "r_pdf_vesk_nr", "nr"},
        {"r_pdf_vesk", "r_pdf_vesk_nr_zahl", "CAST(nr AS INTEGER)"},
        {"r_opt_vesk", "r_opt_vesk_nr", "nr"},
        {"r_opt_vesk", "r_opt_vesk_fall", "pat_nr, pat_fallnr"},
        {"r_rechpos_1_vesk", "r_rechpos_1_vesk_r_nr", "r_nr"},
        {"r_rechpos_1_vesk", "r_rechpos_1_vesk_fall", "k_nr, k_f_nr"},
        {"r_patienten_1_vesk", "r_patienten_1_vesk_r_nr", "r_nr"},
        {"r_therapeuten_1_vesk", "r_therapeuten_1_vesk_r_nr", "r_nr"},
        {"r_zahler_1_vesk", "r_zahler_1_vesk_r_nr", "r_nr"},
        {"rechpos_1_vesk", "rechpos_1_vesk_fall", "k_nr, k_f_nr, datum"},
        // A patient is found by number and case on every save and import line; a person by the
        // birth date and by the insurance number, each in the one form the lookups of every
        // patient import compare (PatientFile::findStored): an index on an expression serves only
        // the same expression.
        {"patienten_1_vesk", "patienten_1_vesk_nr", "nr, f_nr"},
        {"patienten_1_vesk", "patienten_1_vesk_geb", "TRIM(COALESCE(geb,''))"},
        {"patienten_1_vesk", "patienten_1_vesk_ahv",
         "REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(gesetz_ahv,''),'.',''),' ',''),'-',''),'/','')"},
        // An open service row is addressed by its case and key: no two rows may share them.
        {"rechpos_1_vesk", "rechpos_1_vesk_key", "k_nr, k_f_nr, i", true},
    };
    QStringList sqls;
    for (const IndexText &index : indexes) {
        if (table != QLatin1String(index.table))
            continue;
        // IF NOT EXISTS looks at the name only. New columns under an old index name would leave
        // files that have the index unchanged, so a changed index needs a new name. For
        // rechpos_1_vesk the second statement reads "CREATE UNIQUE INDEX IF NOT EXISTS
        // idx_rechpos_1_vesk_key ON rechpos_1_vesk (k_nr, k_f_nr, i);".
        sqls.append(QLatin1String(index.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS idx_"
                                               : "CREATE INDEX IF NOT EXISTS idx_") + QLatin1String(index.name)
                    + QLatin1String(" ON ") + table + QLatin1String(" (")
                    + QLatin1String(index.columns) + QLatin1String(");"));
    }
    return sqls;
}

// Kept outside tableTexts(), as are the two tables after it, so createTableSql(),
// practiceTableNames() and the column helpers do not know it. createMissingInvoiceTables() runs
// the text at each start; IF NOT EXISTS makes that harmless, but also means that a column added
// here does not reach a file that already has the table.
QString serviceImportTableSql()
{
    // A SHA-256 digest written in hexadecimal takes 256 / 4 = 64 characters. The 41 of fall have
    // room for two numbers of 20 characters and the slash between them. No column is unique, so
    // the table accepts several rows with the same digest, such as an export and a later import.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS le_importe_vesk ( stempel CHAR(40), "
                          "pruefsumme CHAR(64), eingelesen CHAR(14), fall CHAR(41), zeilen INT4, art CHAR(1) );");
}

// The UNIQUE clause lets a row key of one source and case stand only once; a plain INSERT of the
// same four values fails, so a service given again has to update or replace its row. The commas
// inside that clause are the reason this text must not go through columnListOfSql(), which would
// report UNIQUE as a column.
QString serviceSourceLinesTableSql()
{
    // The numbers are CHAR here but INT4 in the service tables. SQLite keeps them as text and
    // compares them as text for the UNIQUE clause, so "7" and "07" would be two different cases.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS le_quellzeilen_vesk ( quelle TEXT, k_nr CHAR(20), "
                          "k_f_nr CHAR(20), zeile CHAR(20), gegeben TEXT, hier TEXT, "
                          "UNIQUE (quelle, k_nr, k_f_nr, zeile) );");
}

// Has no UNIQUE clause, unlike the table of the source lines: the same service of an invoice can
// be recorded once for each time it is pasted, even into the same case.
QString pastedOriginsTableSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS le_herkunft_vesk ( r_nr CHAR(20), quelle TEXT, "
                          "k_nr CHAR(20), k_f_nr CHAR(20), leistung TEXT, am CHAR(14) );");
}

// Names what the program can create, not what a given file holds. A caller has to ask
// tableExists() for each name, as the index loop of createMissingInvoiceTables() does.
QStringList practiceTableNames()
{
    QStringList names;
    for (const TableText &entry : tableTexts())
        names.append(entry.name);
    return names;
}

// holdsTables() demands all of these before an upgrade touches the file. A table that an upgrade
// creates must therefore not be added: with r_vesk in this list, createMissingInvoiceTables()
// would turn away the very files in which it has to create r_vesk.
QStringList practiceCoreTables()
{
    return {QStringLiteral("patienten_1_vesk"), QStringLiteral("zahler_2_vesk")};
}

// Cuts the text by commas and blanks without parsing SQL, which works as long as commas only
// separate columns. "CREATE TABLE metatitel_vesk ( nr CHAR(20), text CHAR(160) );" gives
// "nr,text". The case of the names is kept, since addMediDataPayers() looks up columns such as
// TGTP by their exact spelling.
QString columnListOfSql(const QString &createSql)
{
    // The first bracket is the one that opens the column list; those of the types, as in CHAR(20),
    // come later and stay inside the parts.
    const int open = createSql.indexOf(QLatin1Char('('));
    // Also taken for the empty text of an unknown table.
    if (open < 0)
        return QString();
    QStringList names;
    const QStringList parts = createSql.mid(open + 1).split(QLatin1Char(','));
    for (const QString &part : parts) {
        // After the split a part still begins with the blank that followed its comma. Untrimmed,
        // the search for a blank would stop at position 0 and give an empty name.
        const QString definition = part.trimmed();
        const int blank = definition.indexOf(QLatin1Char(' '));
        // Cutting at the first blank drops the type and, in the last part, the closing " );" with
        // it: "text CHAR(160) );" leaves "text". A part without any blank is taken whole.
        names.append(blank < 0 ? definition : definition.left(blank));
    }
    return names.join(QLatin1Char(','));
}

// The result can stand directly in a statement: convertMetatarifPositions() uses one list both for
// the INSERT and for the SELECT, so the values are matched by name and bezif, which the older
// table lacks, stays NULL in the copied rows.
QString tableColumnList(const QString &table)
{
    return columnListOfSql(createTableSql(table));
}

// Counts over the whole statement, which is possible because the part before the bracket has no
// comma. tarife_vesk has 3 commas and so 4 columns; r_zahler_1_vesk has the 20 of the insurer list
// and r_nr, which makes 21.
int tableColumnCount(const QString &table)
{
    const QString sql = createTableSql(table);
    // Without this an unknown table would count as having one column, from 0 commas + 1.
    if (sql.isEmpty())
        return 0;
    return sql.count(QLatin1Char(',')) + 1;
}

// The row must hold its values in the column order of the schema text; a row selected in another
// order is paired wrongly without any sign of it. The map is sorted by column name, so the order
// of the table is lost in the result.
QMap<QString, QString> columnValueMap(const QString &table, const QStringList &row)
{
    QMap<QString, QString> map;
    const QString list = tableColumnList(table);
    // Splitting an empty text gives one empty name, not none. Without this return the first value
    // of the row would be stored under the key "".
    if (list.isEmpty())
        return map;
    const QStringList names = list.split(QLatin1Char(','));
    // A short row leaves the later columns out of the map: two values for tarife_vesk fill nr and
    // text, and tp and sfr have no entry. Looking those up with value() gives an empty string, so
    // only contains() tells a missing column from an empty one. Values beyond the last column are
    // dropped.
    const int n = qMin(names.size(), row.size());
    for (int i = 0; i < n; ++i)
        map.insert(names.at(i), row.at(i));
    return map;
}
