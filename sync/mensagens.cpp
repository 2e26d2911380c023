#include "mensagens.h"

#include "terminal.h"

#include <QStringList>
#include <QTextStream>
#include <QUrl>

QString Linhas_Para_Terminal(QString texto)
{
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList linhas = texto.split(u'\n');
    for (QString &linha : linhas)
        linha = Para_Terminal(linha);
    return linhas.join(u'\n');
}

int Avisa_Falha(QTextStream &erros, const QString &mensagem)
{
    Escreve_Mensagem(erros, Linhas_Para_Terminal(mensagem));
    return 1;
}

QString Sem_Senha(const QUrl &url)
{
    return Para_Terminal(url.toString(QUrl::RemoveUserInfo));
}
