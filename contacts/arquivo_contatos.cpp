#include "arquivo_contatos.h"

#include "arquivo.h"
#include "csv.h"
#include "nome_arquivo.h"
#include "sistema.h"
#include "vcard.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

#ifdef Q_OS_UNIX
// What a killed export left in the folder `pasta` (open): a temporary of ours (Nome_Temporario's
// marked name) for a .vcf or .csv, a regular file of this user. Only while no other export is
// writing there: each holds the folder's shared lock from before its temporary exists.
void Remove_Temporarios_Exportacao(int pasta)
{
    const int copia = ::dup(pasta);
    DIR *lista = copia < 0 ? nullptr : ::fdopendir(copia);
    if (!lista) {
        if (copia >= 0)
            ::close(copia);
        return;
    }
    ::rewinddir(lista);
    while (const dirent *entrada = ::readdir(lista)) {
        const QString nome = QFile::decodeName(entrada->d_name);
        const std::optional<QStringView> base = Base_Do_Temporario(nome);
        if (!base || !Formato_Do_Arquivo(base->toString()))
            continue;
        struct stat info;
        if (::fstatat(pasta, entrada->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            ::unlinkat(pasta, entrada->d_name, 0);
    }
    ::closedir(lista);
}
#endif

} // namespace

std::optional<Formato_Contatos> Formato_Do_Arquivo(const QString &arquivo)
{
    const QString sufixo = QFileInfo(arquivo).suffix();
    if (sufixo.compare(QLatin1String("vcf"), Qt::CaseInsensitive) == 0)
        return Formato_Contatos::Vcard;
    if (sufixo.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return Formato_Contatos::Csv;
    return std::nullopt;
}

Resultado Le_Arquivo_Contatos(const QString &arquivo, QByteArray &bytes)
{
    return Le_Arquivo_Limitado(Bytes_Do_Nome(arquivo), arquivo, Tamanho_Maximo_Contatos, bytes);
}

Resultado Grava_Arquivo_Contatos(const QString &arquivo, const QByteArray &bytes)
{
    // A link is never written through nor replaced, and a FIFO, a device or a folder is
    // someone else's.
    Substituicao substituicao;
    substituicao.nativo = Bytes_Do_Nome(arquivo);
#ifdef Q_OS_UNIX
    // The one export that finds the folder free clears what killed ones left; every export
    // then writes under the folder's shared lock, let go when this returns.
    const qsizetype barra = substituicao.nativo.lastIndexOf('/');
    const QByteArray pasta = barra < 0 ? QByteArray(".")
        : barra == 0                   ? QByteArray("/")
                                       : substituicao.nativo.left(barra);
    const Descritor trava = Abre_Arquivo(pasta, O_RDONLY | O_DIRECTORY);
    if (trava.Aberto()) {
        if (::flock(trava.Numero(), LOCK_EX | LOCK_NB) == 0)
            Remove_Temporarios_Exportacao(trava.Numero());
        (void)::flock(trava.Numero(), LOCK_SH);
    }
#endif
    substituicao.nome = arquivo;
    substituicao.limite = Tamanho_Maximo_Contatos;
    substituicao.so_arquivo_comum = true;
    substituicao.sincroniza_pasta = false;
    return Substitui_Por_Temporario(substituicao, bytes);
}

Leitura_Contatos Le_Contatos(Formato_Contatos formato, QByteArrayView bytes)
{
    return formato == Formato_Contatos::Vcard ? Le_Vcard(bytes) : Le_Csv(bytes);
}

Leitura_Contatos Le_Contatos(Formato_Contatos formato, QByteArray &&bytes)
{
    if (formato == Formato_Contatos::Csv)
        return Le_Csv(std::move(bytes));
    // Held here only while the cards are read, not through the import's plan.
    const QByteArray lidos = std::move(bytes);
    return Le_Vcard(lidos);
}

QByteArray Formata_Contatos(Formato_Contatos formato, const QList<Contato_Guardado> &contatos)
{
    return formato == Formato_Contatos::Vcard ? Formata_Vcard(contatos) : Formata_Csv(contatos);
}
