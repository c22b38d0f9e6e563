// One recorded service: a row of rechpos_1_vesk or r_rechpos_1_vesk.
#pragma once

#include <QString>
#include <QStringList>

// The 35 columns of a service position, in table order, as a value object. All fields are texts
// except session. In memory datum may be "dd.MM.yyyy" as well as the stored "yyyyMMdd".
// operator< is the order in which positions are listed, checked and invoiced.
class ServicePosition
{
public:
    ServicePosition() = default;

    // Fills the fields in column order from a result row (missing values stay empty). An r_nr or
    // th_nr of "0" becomes empty; a session of 0 (or none) becomes 1.
    void setFromList(const QStringList &values);
    // The 35 values in column order, session in decimal.
    QStringList toList() const;

    // The service date as the number yyyyMMdd; 0 when datum holds no date.
    qlonglong dateNumber() const;

    // Ascending by service date, then session; then descending by liste (as text); then ascending
    // by pos_nr and by bezif, each read as an integer after removing "," and ".".
    bool operator<(const ServicePosition &other) const;

    QString i;
    QString k_nr;
    QString k_f_nr;
    QString r_nr;
    QString th_nr;
    QString pflicht;
    QString datum;
    QString anzahl;
    QString pos_nr;
    QString pos_text;
    QString preis;
    QString tpal;
    QString tptl;
    QString tpw;
    QString tpw_tl;
    QString total;
    QString liste;
    int session = 0;
    QString koerper;
    QString mwst;
    QString id_nr;
    QString art;
    QString typ;
    QString bezif;
    QString pos_text2;
    QString datumEnde;
    QString aus_ean;
    QString ant_ean;
    QString aus_rol;
    QString ant_rol;
    QString is_al;
    QString es_al;
    QString is_tl;
    QString es_tl;
    QString val;
};
