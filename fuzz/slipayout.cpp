// The payment-slip layout file "billopt" of the program folder: read by the invoice printing
// (every group's place, size and pitch) and by the slip-layout window (the 56 values over the
// fallback), then written and read back as the window saves it.
#include "fuzztarget.h"

#include "paymentsliplayout.h"
#include "programfolder.h"
#include "sliplayoutfile.h"

#include <QFile>

#include <cmath>

namespace {
namespace slipayout {

void run(const QByteArray &data)
{
    const QString folder = Fuzz::scratchFolder();
    if (programFolder() != folder + QLatin1Char('/'))
        setProgramFolder(folder);
    const QString path = Fuzz::writeScratchFile(QStringLiteral("billopt"), data);

    const PaymentSlipLayout layout = PaymentSlipLayout::load();
    for (int g = PaymentSlipLayout::ReceiptBank; g <= PaymentSlipLayout::CodingLine; ++g) {
        const auto group = PaymentSlipLayout::Group(g);
        if (layout.hasGroup(group)) {
            layout.x(group);
            layout.y(group);
            layout.size(group);
            layout.linePitch(group);
        }
    }
    layout.codingLinePitch();
    layout.amountPitch();

    const QStringList fallback = SlipLayoutFile::standardList().split(QLatin1Char(',')).mid(2);
    const QString text = QString::fromLatin1(data);
    const QStringList values = SlipLayoutFile::valuesFromText(text, fallback);
    Fuzz::check(values.size() == fallback.size(), "the window has a value for every line");
    Fuzz::check(SlipLayoutFile::write(path, values), "the layout is written");
    QFile written(path);
    Fuzz::check(written.open(QIODevice::ReadOnly), "the written layout is read");
    Fuzz::check(SlipLayoutFile::valuesFromText(QString::fromLatin1(written.readAll()), fallback)
                    == values,
                "a saved layout reads back as saved");
}

QList<QByteArray> seeds()
{
    return {
        SlipLayoutFile::fileText(SlipLayoutFile::standardList().split(QLatin1Char(',')).mid(2))
            .toLatin1(),
        SlipLayoutFile::initialList().toLatin1(),
        QByteArray("55\t0\t10\t\t\t12,5\t-3\t1e308\tnan\t"),
        QByteArray("2\t4\t1\t2\t3\n"),
        QByteArray("0\t99999999999\tx"),
    };
}

} // namespace slipayout
} // namespace

VESK_FUZZ_TARGET(slipayout, slipayout::run, slipayout::seeds)
