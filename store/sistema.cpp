#include "sistema.h"

#include <QRandomGenerator>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#endif

namespace
{

constexpr QStringView Marca = u".varnelo-tmp-";
constexpr qsizetype Digitos = 16;

} // namespace

#ifdef Q_OS_UNIX
int Abre_Nativo(const char *caminho, int modo, unsigned permissoes)
{
    int fd;
    do
        fd = ::open(caminho, modo, mode_t(permissoes));
    while (fd < 0 && errno == EINTR);
    return fd;
}
#endif

QString Nome_Temporario(QStringView base)
{
    const quint64 sorteio = QRandomGenerator::global()->generate64();
    QString nome;
    nome.reserve(1 + base.size() + Marca.size() + Digitos);
    nome.append(u'.').append(base).append(Marca).append(
        QString::number(sorteio, 16).rightJustified(Digitos, u'0'));
    return nome;
}

std::optional<QStringView> Base_Do_Temporario(QStringView nome)
{
    if (nome.size() < 2 + Marca.size() + Digitos || nome.front() != u'.')
        return std::nullopt;
    const QStringView sufixo = nome.last(Digitos);
    const bool hexadecimal = std::all_of(sufixo.begin(), sufixo.end(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
    const QStringView resto = nome.first(nome.size() - Digitos);
    if (!hexadecimal || !resto.endsWith(Marca))
        return std::nullopt;
    return resto.sliced(1, resto.size() - 1 - Marca.size());
}
