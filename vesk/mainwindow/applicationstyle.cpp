// The style of the practice program.
#include "applicationstyle.h"

#include "piconfactory.h"

#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

// The arrows of the extension buttons as Qt's common style draws them, read from its own
// pictures as PNG. Qt's own reading asks every image format plugin whether it knows the file
// first, which loads them all (and the SVG module with them) at the first tool bar; a null icon
// when the pictures are not where this Qt keeps them.
QIcon extensionArrows(bool horizontal, Qt::LayoutDirection direction)
{
    const QString folder = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    const QString prefix = !horizontal ? QStringLiteral("toolbar-ext-v-")
                           : direction == Qt::RightToLeft ? QStringLiteral("toolbar-ext-h-rtl-")
                                                           : QStringLiteral("toolbar-ext-h-");
    // Qt names the pictures by their size; listing the folder would walk all of Qt's pictures,
    // so the sizes a tool bar can use are tried in turn, smallest first as Qt adds them.
    QIcon icon;
    for (int size = 1; size <= 64; ++size) {
        const QString path = folder + prefix + QString::number(size) + QStringLiteral(".png");
        if (!QFileInfo::exists(path))
            continue;
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

class ApplicationStyle : public QProxyStyle
{
public:
    // Tool tips appear at once.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The extension buttons of the menu bar and the tool bars: the same pictures, read when a
    // button is first shown (a bar only shows it when it is too narrow for its entries).
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        if (pixmap != SP_ToolBarHorizontalExtensionButton && pixmap != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(pixmap, option, widget);
        QStyleOption resolved;
        resolved.direction = option   ? option->direction
                             : widget ? widget->layoutDirection()
                                      : QGuiApplication::layoutDirection();
        const QPointer<const ApplicationStyle> self(this);
        return lazyIcon([self, pixmap, resolved] {
            return self ? self->extensionIcon(pixmap, resolved) : QIcon();
        });
    }

private:
    // Every bar has its own button: the pictures are read once per kind and direction.
    QIcon extensionIcon(StandardPixmap pixmap, const QStyleOption &resolved) const
    {
        const int key = int(pixmap) * 2 + (resolved.direction == Qt::RightToLeft ? 1 : 0);
        auto known = m_extensionIcons.constFind(key);
        if (known != m_extensionIcons.constEnd())
            return *known;
        QIcon icon = extensionArrows(pixmap == SP_ToolBarHorizontalExtensionButton, resolved.direction);
        if (icon.isNull())
            icon = baseStyle()->standardIcon(pixmap, &resolved);
        m_extensionIcons.insert(key, icon);
        return icon;
    }

    mutable QHash<int, QIcon> m_extensionIcons;
};

} // namespace

QStyle *makeApplicationStyle()
{
    return new ApplicationStyle;
}
