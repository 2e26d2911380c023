/*
 * Prepares the text that the sync commands show on the terminal: messages are escaped line by
 * line, failures are worded by kind, and addresses lose their credentials.
 */
#include "mensagens.h"

#include "falha.h"
#include "terminal.h"

#include <QStringList>
#include <QTextStream>
#include <QUrl>

QString Linhas_Para_Terminal(QString texto)
{
    // Splitting comes before escaping, so the line breaks survive; "\r\n" is reduced first so that
    // no line keeps a stray "\r".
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

QString Mensagem_Sincronia(const Falha &falha)
{
    switch (falha.operacao) {
    case Falha::Operacao::Guardar_Senha:
    case Falha::Operacao::Ler_Senha:
    case Falha::Operacao::Apagar_Senha:
        return falha.Texto_Motivo();
    default:
        return Mensagem_Terminal(falha);
    }
}

QString Sem_Senha(const QUrl &url)
{
    return Para_Terminal(url.toString(QUrl::RemoveUserInfo));
}
