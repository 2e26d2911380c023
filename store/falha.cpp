#include "falha.h"

QString Falha::Mensagem() const
{
    return QStringLiteral("Não foi possível %1 %2:\r\n%3").arg(operacao, relativo, texto_sistema);
}
