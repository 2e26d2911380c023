#include "acessibilidade.h"

#include "quadro.h"
#include "rotulo.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QMenu>
#include <QMetaObject>

namespace
{

class Rotulo_Acessivel : public QAccessibleWidget
{
public:
    explicit Rotulo_Acessivel(Rotulo *rotulo)
        : QAccessibleWidget(rotulo, QAccessible::StaticText)
    {
    }

    QAccessible::Role role() const override
    {
        return Dono()->Acionavel() ? QAccessible::Button : QAccessible::StaticText;
    }

    QString text(QAccessible::Text tipo) const override
    {
        if (tipo == QAccessible::Name && Dono()->accessibleName().isEmpty())
            return Dono()->text();
        // A label named for assistive tools (an arrow) is not told its tooltip again as well.
        if (tipo == QAccessible::Description && !Dono()->accessibleName().isEmpty()
            && Dono()->accessibleDescription().isEmpty())
            return {};
        // Not every bridge passes the selected state on: the frame of a hit is also said.
        if (tipo == QAccessible::Description && Dono()->BorderStyle() != 0) {
            const QString dica = QAccessibleWidget::text(tipo);
            return dica.isEmpty() ? QStringLiteral("Encontrado") : QStringLiteral("Encontrado. ") + dica;
        }
        return QAccessibleWidget::text(tipo);
    }

    QAccessible::State state() const override
    {
        QAccessible::State estado = QAccessibleWidget::state();
        if (const std::optional<bool> marcado = Dono()->Marcado()) {
            estado.checkable = true;
            estado.checked = *marcado;
        }
        // The current letter is the selected one of its bar, as a found row is.
        estado.selected = Dono()->BorderStyle() != 0 || Dono()->Marcado().value_or(false);
        return estado;
    }

    // Only what the label says of itself: the toolkit would make a label beside a control
    // that control's caption, and a screen reader then reads both.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation tipo) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relacoes;
        // Labelled: what the other is to this label.
        if (QWidget *controle = Dono()->Legenda_De(); controle && (tipo & QAccessible::Labelled))
            if (QAccessibleInterface *alvo = QAccessible::queryAccessibleInterface(controle))
                relacoes.append({ alvo, QAccessible::Labelled });
        return relacoes;
    }

    QStringList actionNames() const override
    {
        if (!Dono()->Acionavel() || !Dono()->isEnabled() || !Dono()->isVisible())
            return {};
        return { pressAction() };
    }

    void doAction(const QString &acao) override
    {
        if (acao != pressAction() || actionNames().isEmpty())
            return;
        // Queued: the press runs after the bridge has had its answer. Aciona looks again
        // whether the label can still be pressed then.
        QMetaObject::invokeMethod(Dono(), &Rotulo::Aciona, Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    Rotulo *Dono() const { return static_cast<Rotulo *>(widget()); }
};

class Anuncio_Acessivel : public QAccessibleWidget
{
public:
    explicit Anuncio_Acessivel(Anuncio *anuncio)
        : QAccessibleWidget(anuncio, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text tipo) const override
    {
        if (tipo == QAccessible::Name)
            return static_cast<Anuncio *>(widget())->Texto();
        return QAccessibleWidget::text(tipo);
    }
};

QAccessibleInterface *Fabrica(const QString &, QObject *objeto)
{
    if (auto *anuncio = qobject_cast<Anuncio *>(objeto))
        return new Anuncio_Acessivel(anuncio);
    if (auto *rotulo = qobject_cast<Rotulo *>(objeto))
        return new Rotulo_Acessivel(rotulo);
    // A frame with a caption groups what it holds, as a group box does.
    if (auto *quadro = qobject_cast<Quadro *>(objeto))
        return new QAccessibleWidget(quadro, QAccessible::Grouping);
    // Our own windows are plain widgets, which Qt presents as an anonymous client area. Qt's
    // own popups derived straight from QWidget (a menu, a bare dialog) keep their roles: a menu
    // taken for a window is read as an empty frame, without its entries.
    if (auto *janela = qobject_cast<QWidget *>(objeto); janela && janela->isWindow()
        && janela->metaObject()->superClass() == &QWidget::staticMetaObject && !qobject_cast<QMenu *>(janela)
        && !qobject_cast<QDialog *>(janela))
        return new QAccessibleWidget(janela, QAccessible::Window);
    return nullptr;
}

} // namespace

void Instala_Acessibilidade()
{
    static const bool instalada = [] {
        QAccessible::installFactory(Fabrica);
        return true;
    }();
    (void)instalada;
}

Anuncio::Anuncio(QWidget *pai)
    : QWidget(pai)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Anuncio::Diz(const QString &texto_novo)
{
    texto = texto_novo;
    // Shown again, as a notification pops up: what screen readers read out.
    hide();
    QAccessibleEvent nome(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nome);
    show();
}
