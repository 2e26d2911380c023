#pragma once

#include "localizar_agenda.h"

#include <QDialog>

class Anuncio;
class QLabel;
class QLineEdit;
class QListWidget;

// The "Localizar" box: one text field and, as it is typed, the list of every entry of the
// phone book that holds it (localizar_agenda.h), the first one selected. Return in the field
// or the list, or a double click, closes it with that entry chosen (Escolhida); Escape
// closes it with none. A screen reader hears the count and the selected entry.
class frmLocalizar : public QDialog
{
    Q_OBJECT
public:
    // `agenda` has been read; it outlives the box.
    frmLocalizar(const Agenda_Localizavel &agenda, const QString &texto, QWidget *pai);

    // The entry chosen, an index in agenda.Entradas_Lidas(), or -1.
    qsizetype Escolhida() const { return escolhida; }
    QString Texto() const;
    // The matches for the text as it stands.
    const QList<qsizetype> &Achadas() const { return achadas; }

    QLineEdit *txtLocalizar = nullptr;
    QListWidget *lstAchados = nullptr;
    QLabel *lblContagem = nullptr;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Atualiza();
    void Escolhe();

    const Agenda_Localizavel &agenda;
    QList<qsizetype> achadas;
    qsizetype escolhida = -1;
    bool atualizando = false;
    Anuncio *anuncio = nullptr;
};
