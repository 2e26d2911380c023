/*
 * Strips spaces and punctuation but keeps "+", a symbol: "+55 (11)" gives "+5511".
 */
#include "cartao.h"

QString Normaliza_Telefone(const QString &telefone)
{
    QString saida;
    for (const QChar c : telefone)
        if (!c.isSpace() && !c.isPunct())
            saida += c;
    return saida;
}
