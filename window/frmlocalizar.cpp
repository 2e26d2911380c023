#include "frmlocalizar.h"

#include "acessibilidade.h"
#include "falha.h"
#include "plataforma.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <limits>

namespace
{

QString Texto_Contagem(qsizetype quantas)
{
    if (quantas == 0)
        return QStringLiteral("Nenhum encontrado");
    return Conta(quantas, QStringLiteral("encontrado"), QStringLiteral("encontrados"));
}

// Qt's list tells assistive tools that its current entry has the focus even while the focus is
// in the field: Orca then leaves the field for the list at each key typed, reads the list
// anew and then the count with the same entry again. Without the focus, the field's
// notification says it once.
class Lista_Achados : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    void currentChanged(const QModelIndex &atual, const QModelIndex &anterior) override
    {
        if (hasFocus())
            QListWidget::currentChanged(atual, anterior);
        else
            QAbstractItemView::currentChanged(atual, anterior);
    }

    // What the list left unsaid while the field had the focus: entering it reads the entry
    // selected. After the toolkit has told of the list's own focus, or that comes last.
    void focusInEvent(QFocusEvent *evento) override
    {
        QListWidget::focusInEvent(evento);
        QMetaObject::invokeMethod(this, &Lista_Achados::Diz_Atual, Qt::QueuedConnection);
    }

private:
    void Diz_Atual()
    {
        if (const QModelIndex atual = currentIndex();
            atual.isValid() && hasFocus() && QAccessible::isActive()) {
            QAccessibleEvent foco(this, QAccessible::Focus);
            foco.setChild(atual.row());
            QAccessible::updateAccessibility(&foco);
        }
    }
};

} // namespace

frmLocalizar::frmLocalizar(const Agenda_Localizavel &agenda_lida, const QString &texto, QWidget *pai)
    : QDialog(pai)
    , agenda(agenda_lida)
{
    setObjectName(QStringLiteral("frmLocalizar"));
    setWindowTitle(QString::fromUtf8(Titulo_Aplicacao));
    setAccessibleName(QStringLiteral("Localizar"));

    auto *pergunta = new QLabel(QStringLiteral("Nome ou telefone, ou parte dele:"), this);
    txtLocalizar = new QLineEdit(this);
    txtLocalizar->setObjectName(QStringLiteral("txtLocalizar"));
    txtLocalizar->setMaxLength(std::numeric_limits<int>::max());
    pergunta->setBuddy(txtLocalizar);
    lstAchados = new Lista_Achados(this);
    lstAchados->setObjectName(QStringLiteral("lstAchados"));
    lstAchados->setAccessibleName(QStringLiteral("Encontrados"));
    lstAchados->setUniformItemSizes(true);
    lblContagem = new QLabel(this);
    lblContagem->setObjectName(QStringLiteral("lblContagem"));
    anuncio = new Anuncio(this);

    auto *leiaute = new QVBoxLayout(this);
    leiaute->addWidget(pergunta);
    leiaute->addWidget(txtLocalizar);
    leiaute->addWidget(lstAchados);
    leiaute->addWidget(lblContagem);
    resize(420, 320);

    connect(txtLocalizar, &QLineEdit::textChanged, this, &frmLocalizar::Atualiza);
    connect(txtLocalizar, &QLineEdit::returnPressed, this, &frmLocalizar::Escolhe);
    connect(lstAchados, &QListWidget::itemActivated, this, &frmLocalizar::Escolhe);
    connect(lstAchados, &QListWidget::itemDoubleClicked, this, &frmLocalizar::Escolhe);
    // Up and Down from the field: the entry now selected is said, as the list would say it
    // with the focus (a new text says the count with its first entry, in Atualiza).
    connect(lstAchados, &QListWidget::currentRowChanged, this, [this](int linha) {
        if (linha >= 0 && !atualizando && !lstAchados->hasFocus())
            anuncio->Diz(lstAchados->item(linha)->text());
    });
    // Up and Down in the field walk the list, as in any search box.
    txtLocalizar->installEventFilter(this);

    txtLocalizar->setText(texto);
    txtLocalizar->selectAll();
    Atualiza();
}

QString frmLocalizar::Texto() const
{
    return txtLocalizar->text();
}

void frmLocalizar::Atualiza()
{
    achadas = agenda.Localiza(txtLocalizar->text());
    atualizando = true;
    lstAchados->setUpdatesEnabled(false);
    lstAchados->clear();
    QStringList linhas;
    linhas.reserve(achadas.size());
    for (const qsizetype i : achadas)
        linhas.append(Agenda_Localizavel::Descreve(agenda.Entradas_Lidas()[i]));
    lstAchados->addItems(linhas);
    lstAchados->setUpdatesEnabled(true);
    const QString contagem = Texto_Contagem(achadas.size());
    lblContagem->setText(contagem);
    lstAchados->setAccessibleDescription(contagem);
    if (!achadas.isEmpty()) {
        // Said with the count: the focus stays in the field while typing.
        lstAchados->setCurrentRow(0);
        atualizando = false;
        anuncio->Diz(contagem + QStringLiteral(". ") + linhas.front());
    } else if (!txtLocalizar->text().trimmed().isEmpty()) {
        anuncio->Diz(contagem);
    }
    atualizando = false;
}

void frmLocalizar::Escolhe()
{
    const int linha = lstAchados->currentRow();
    if (linha < 0 || linha >= achadas.size())
        return;
    escolhida = achadas[linha];
    accept();
}

bool frmLocalizar::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == txtLocalizar && evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        const int passo = tecla->key() == Qt::Key_Down ? 1 : tecla->key() == Qt::Key_Up ? -1 : 0;
        if (passo != 0 && lstAchados->count() > 0) {
            lstAchados->setCurrentRow(
                std::clamp(lstAchados->currentRow() + passo, 0, lstAchados->count() - 1));
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
