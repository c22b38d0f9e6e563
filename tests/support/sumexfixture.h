// The data folder of the Sumex TARMED validator stand-in for tests: components/sumex_tarmed/ below
// a temporary folder, with a small catalogue. Header only.
//   services   00.0010, 00.0015, 00.0020, 00.0030 (known); every other code is unknown and
//              rejected with "Position | nicht # im Katalog" (separators on purpose)
//   rules      00.0020 rejected when the dignity 0500 is missing; 00.0030 above quantity 2
//   dignities  0500, 1100, 3000; sections 0001 (EAN required), 0002
#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

class SumexFixture
{
public:
    SumexFixture()
    {
        m_folder = m_dir.path() + QStringLiteral("/components/");
        QDir().mkpath(m_folder + QStringLiteral("sumex_tarmed"));
        write(QStringLiteral("component.ini"),
              "[Properties]\nDBVersion = 1.09\nDBVersionText = Testkatalog\nDBVersionDate = "
              "01.01.2018\n"
              "ModulVersion = 4.0\nModulVersionText = Stand-in\n"
              "[Validation]\nUnknownCodeText = Position | nicht # im Katalog\n");
        write(QStringLiteral("services.tsv"),
              "Language\tCode\tChapter\tName255\tName35\tMechanicCode\tTP_MT\tTP_TT\n"
              "\t00.0010\t00.01\tKonsultation, erste 5 Min.\tKons 5\tA\t9.57\t8.19\n"
              "\t00.0015\t00.01\tZuschlag Hausarzt\tZuschlag\tA\t10.88\t0\n"
              "\t00.0020\t00.01\tKonsultation, jede weitere 5 Min.\tKons +5\tA\t9.57\t8.19\n"
              "\t00.0030\t00.01\tKonsultation, letzte 5 Min.\tKons -5\tA\t4.79\t4.1\n");
        write(QStringLiteral("validation.tsv"),
              "Code\tCondition\tAbortText\tStatus\n"
              "00.0020\tmissingDignity:0500\t Dignität 0500 fehlt \n"
              "00.0030\tquantityAbove:2\tMenge zu gross\t70\n");
        write(QStringLiteral("dignities.tsv"), "Code\tName\tFlag1\tFlag2\n0500\tAllgemeine Innere "
                                               "Medizin\t1\t0\n1100\tKardiologie\t0\t0\n"
                                               "3000\tPraktischer Arzt\t0\t1\n");
        write(QStringLiteral("sections.tsv"),
              "Code\tName\tEanRequired\n0001\tPraxis\t1\n0002\tLabor\t0\n");
        write(QStringLiteral("mechanic.tsv"), "Code\tName\nA\tArztleistung\n");
        write(QStringLiteral("blocks.tsv"), "Code\tName\n");
        write(QStringLiteral("groups.tsv"), "Code\tName\nG1\tGruppe eins\nG2\tGruppe zwei\n");
    }

    bool isValid() const { return m_dir.isValid(); }
    QString componentsFolder() const { return m_folder; }
    QString traceFile() const { return m_dir.path() + QStringLiteral("/trace.tsv"); }
    // The environment a validator program needs to find the stand-in and trace its calls.
    QStringList environment() const
    {
        return {QStringLiteral("VESK_COMPONENTS=") + m_folder,
                QStringLiteral("VESK_COMPONENT_TRACE=") + traceFile()};
    }
    // This process's environment with the "NAME=value" entries and the offscreen platform, for a
    // validator program started by a test.
    static QProcessEnvironment offscreenEnvironment(const QStringList &entries)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : entries)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    void write(const QString &name, const QByteArray &content) const
    {
        QFile f(m_folder + QStringLiteral("sumex_tarmed/") + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(content);
    }
    // The trace lines "object TAB call TAB before TAB after TAB result", without the set-up calls.
    QStringList calls() const
    {
        QFile f(traceFile());
        QStringList lines;
        if (!f.open(QIODevice::ReadOnly))
            return lines;
        for (const QString &line :
             QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.contains(QLatin1String("\tsetControl\t"))
                && !line.contains(QLatin1String("\tquerySubObject\t")))
                lines << line;
        }
        return lines;
    }
    void clearTrace() const { QFile::remove(traceFile()); }

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

} // namespace TestSupport
