// The read-only XML file view.
#include "xmlfileview.h"

#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QVBoxLayout>

namespace {

// Turns the bytes of an XML file into text and shows it in a read-only editor. navigate() reads
// the file whole, decodes it with the codec its declaration names, or as UTF-8 when none is named
// or known, and replaces the editor's text, which text() hands back.
QString xmlViewDecode(const QByteArray &bytes)
{
    static const QRegularExpression declared(
        QStringLiteral("^<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const QRegularExpressionMatch m = declared.match(QString::fromLatin1(bytes.left(200)));
    QTextCodec *codec = m.hasMatch() ? QTextCodec::codecForName(m.captured(1).toLatin1()) : nullptr;
    return codec ? codec->toUnicode(bytes) : QString::fromUtf8(bytes);
}

} // namespace

XmlFileView::XmlFileView(QWidget *parent) : QWidget(parent), m_editor(new QsciScintilla(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    m_editor->setLexer(new QsciLexerXML(m_editor));
    m_editor->setUtf8(true);
    m_editor->setReadOnly(true);
    m_editor->setWrapMode(QsciScintilla::WrapWord);
}

QString XmlFileView::text() const
{
    return m_editor->text();
}

bool XmlFileView::navigate(const QString &path)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    // A failed open still replaces what was shown: path and text both become empty, so the
    // previous file does not stay in view.
    m_path = ok ? path : QString();
    m_editor->setReadOnly(false);
    m_editor->setText(ok ? xmlViewDecode(file.readAll()) : QString());
    m_editor->setReadOnly(true);
    return ok;
}

#include "moc_xmlfileview.cpp"
