/*
 * Builds a store on disk through the page store's own creation calls, and describes stores as maps
 * from relative name to bytes. Retrato reads such a map from the disk, while Loja_Vazia computes
 * one from the letters and page numbers. Both use the same name marks, so a test can compare the
 * two maps directly.
 */
#include "loja_teste.h"

#include "letras.h"
#include "pagina.h"
#include "pastas.h"
#include "trava.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

bool Monta_Loja()
{
    // A Resultado that tests true carries a failure. Folders are made from the top down, each
    // before what goes inside it.
    if (Cria_Pasta(Pasta_Dados_Relativa()))
        return false;
    for (const QChar letra : Letras) {
        if (Cria_Pasta(Pasta_Letra_Relativa(letra)))
            return false;
        for (int p = 1; p <= Paginas_Por_Letra; ++p)
            if (Cria_Pagina(Caminho_Relativo(letra, p), p))
                return false;
    }
    return Escreve(Caminho_Completo(Pasta_Dados_Relativa() + u'\\' + Nome_Arquivo_Trava), QByteArray());
}

QByteArray Pagina_Vazia(int pagina)
{
    QByteArray bytes = "{ P\xE1gina " + QByteArray::number(pagina) + " }\r\n";
    // Keys run on from page to page: page 2 holds Nome5 to Nome9.
    for (int k = 5 * (pagina - 1); k < 5 * pagina; ++k)
        bytes += "Nome" + QByteArray::number(k) + "=\r\nTelefone" + QByteArray::number(k) + "=\r\n";
    return bytes;
}

QMap<QString, QByteArray> Retrato(const QString &raiz)
{
    QMap<QString, QByteArray> retrato;
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir base(raiz);
    while (it.hasNext()) {
        it.next();
        const QString nome = base.relativeFilePath(it.filePath());
        // Links are tested first because isDir and isFile look at the target, which would list a
        // link to a folder as a folder.
        if (it.fileInfo().isSymLink()) {
            retrato.insert(nome + u'@', QFile::encodeName(it.fileInfo().symLinkTarget()));
        } else if (it.fileInfo().isDir()) {
            retrato.insert(nome + u'/', QByteArray());
        } else if (!it.fileInfo().isFile()) {
            retrato.insert(nome + u'|', QByteArray()); // a FIFO or a device, never opened
        } else {
            QFile arquivo(it.filePath());
            retrato.insert(nome, arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : "<ilegível>");
        }
    }
    return retrato;
}

QMap<QString, QByteArray> Loja_Vazia(const QString &prefixo)
{
    QMap<QString, QByteArray> loja;
    if (!prefixo.isEmpty())
        loja.insert(prefixo, QByteArray());
    loja.insert(prefixo + Nome_Arquivo_Trava, QByteArray());
    for (const QChar letra : Letras) {
        loja.insert(prefixo + letra + u'/', QByteArray());
        // The path's first five characters give way to the prefix, and its backslashes become the
        // slashes Retrato uses.
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
            loja.insert(
                prefixo + Caminho_Relativo(letra, pagina).mid(5).replace(u'\\', u'/'), Pagina_Vazia(pagina));
    }
    return loja;
}

bool Escreve(const QString &caminho, const QByteArray &bytes)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.write(bytes) == bytes.size();
}

bool Troca_Pagina_Por_Pasta(QChar letra, int pagina)
{
    const QString caminho = Caminho_Completo(Caminho_Relativo(letra, pagina));
    // The file must go first, as mkdir fails on a name already taken.
    return QFile::remove(caminho) && QDir().mkdir(caminho);
}
