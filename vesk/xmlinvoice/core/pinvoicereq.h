// PInvoiceReq: one XML invoice request of release 4.0 held in a value store.
#pragma once

#include "pxsddata.h"

// The values of one invoice request under the key paths of the request's groups. A group
// operation takes the group's values in the order of its keys and stores value i under key i;
// keys beyond the last value stay untouched. Only service records carry the check flag, so a
// record value that the writer never reads shows in unwrittenEntries().
class PInvoiceReq : public PXSDData
{
public:
    PInvoiceReq();
    // The role text is not used: every model starts as "production" (setTest switches).
    explicit PInvoiceReq(const QString &roleText);
    ~PInvoiceReq() override;

    virtual void setTest();
    virtual void setTiersGarant(QStringList &values);
    virtual void setTiersPayant(QStringList &values);
    virtual void setInvoice(const QStringList &values);
    virtual void setServiceLocality(const QStringList &values);
    // Tariff type "Drug", "Physio", "Migel", "Lab", "Unclassified", "Cantonal" or "Tarmed"
    // (exact case); records are numbered 0, 1, 2 ... across all types; other types store nothing.
    virtual void addRecord(const QString &tariffType, const QStringList &values);
    virtual void setBalance(const QStringList &values);
    virtual void addDiagnosis(const QStringList &values);
    virtual void addSurgery(const QStringList &values);
    virtual void setDetail(const QStringList &values);
    virtual void addVatRate(const QStringList &values);
    // ESR kind such as "esr9" replaces "ESRX" in the keys.
    virtual void setEsr(const QString &esrKind, QStringList &values);
    virtual void setEanParty(const QString &key, const QString &value);
    virtual void setKeyValue(const QString &key, const QString &value);
    virtual void setZsr(const QString &key, const QString &value);
    virtual void setKeyValue2(const QString &key, const QString &value);
    // Prefix such as "biller", "patient", "guarantor"; surplus values are ignored.
    virtual void setPerson(const QString &prefix, const QStringList &values);
    virtual void setCompany(const QString &prefix, const QStringList &values);
    // Law "kvg", "vvg", "uvg", "ivg" or "mvg" (exact case); others store nothing.
    virtual void setLaw(const QString &law, const QStringList &values);
    virtual void setPackage(const QString &name);
    virtual void setPackageId(int number);
    virtual void setPackageVersion(int major, int minor);
    virtual void setGeneratorSoftware(const QString &name);
    virtual void setGeneratorSoftwareId(int number);
    virtual void setGeneratorSoftwareVersion(int major, int minor);
    virtual void OptSetValidator(const QString &unused);

    // Other names callers know for the same operations.
    void setTestRole() { setTest(); }
    void setValue(const QString &key, const QString &value) { setKeyValue(key, value); }
    void addVat(const QStringList &values) { addVatRate(values); }

    // The key templates, in value order.
    static const QStringList &invoiceKeys();
    static const QStringList &serviceLocalityKeys();
    static const QStringList &detailKeys();
    static const QStringList &diagnosisKeys();
    static const QStringList &surgeryKeys();
    static const QStringList &balanceKeys();
    static const QStringList &vatKeys();
    static const QStringList &esrKeys();
    static const QStringList &tiersGarantKeys();
    static const QStringList &tiersPayantKeys();
    static const QStringList &personKeys();
    static const QStringList &companyKeys();
    // Empty for an unknown law or tariff type.
    static QStringList lawKeys(const QString &law);
    static QStringList recordKeys(const QString &tariffType);

private:
    void setPrefixed(const QString &prefix, const QStringList &templates, const QStringList &values);
};
