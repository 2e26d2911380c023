#include "atalho.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace
{

struct Arquivo_Atalho {
    const char *recurso;
    const char *destino; // under the user's data folder
};

// The template's Exec line is rewritten for this copy; the icons are written as they are.
constexpr const char *Entrada_Recurso = ":/varnelo.desktop";
constexpr Arquivo_Atalho Arquivos[] = {
    { Entrada_Recurso, "applications/varnelo.desktop" },
    { ":/icones/varnelo-48.png", "icons/hicolor/48x48/apps/varnelo.png" },
    { ":/icones/varnelo-64.png", "icons/hicolor/64x64/apps/varnelo.png" },
    { ":/icones/varnelo-128.png", "icons/hicolor/128x128/apps/varnelo.png" },
    { ":/icones/varnelo-256.png", "icons/hicolor/256x256/apps/varnelo.png" },
    { ":/icones/varnelo.svg", "icons/hicolor/scalable/apps/varnelo.svg" },
};

QString Pasta_Dados_Usuario()
{
    // A relative $XDG_DATA_HOME does not count: the XDG base directory rules take only an absolute one.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// A desktop entry's string value: backslashes doubled.
QString Valor_Texto(QString texto)
{
    return texto.replace(u'\\', QStringLiteral("\\\\"));
}

// The executable as one quoted argument of Exec, under the entry's quoting rules.
QString Argumento_Exec(const QString &caminho)
{
    QString citado(u'"');
    for (QChar c : caminho) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            citado += u'\\';
        citado += c;
        if (c == u'%')
            citado += u'%';
    }
    citado += u'"';
    return Valor_Texto(citado);
}

QByteArray Entrada_Para(const QString &executavel)
{
    QFile modelo(QString::fromLatin1(Entrada_Recurso));
    if (!modelo.open(QIODevice::ReadOnly))
        return {};
    QString texto;
    for (const QString &linha : QString::fromUtf8(modelo.readAll()).split(u'\n')) {
        if (linha.startsWith(QLatin1String("Exec=")))
            texto += QStringLiteral("Exec=%1\nTryExec=%2\n")
                         .arg(Argumento_Exec(executavel), Valor_Texto(executavel));
        else if (!linha.isEmpty())
            texto += linha + u'\n';
    }
    return texto.toUtf8();
}

QString Destino(const QString &pasta, const Arquivo_Atalho &arquivo)
{
    return pasta + u'/' + QString::fromLatin1(arquivo.destino);
}

} // namespace

int Instala_Atalho(const QString &, QTextStream &saida, QTextStream &erros)
{
    const QString executavel = QCoreApplication::applicationFilePath();
    if (executavel.isEmpty() || executavel.contains(u'\n') || executavel.contains(u'\r')) {
        erros << "varnelo: não foi possível saber o caminho deste executável; o atalho não foi instalado.\n";
        return 1;
    }
    const QString pasta = Pasta_Dados_Usuario();
    QStringList gravados;
    for (const Arquivo_Atalho &arquivo : Arquivos) {
        QByteArray conteudo;
        if (arquivo.recurso == Entrada_Recurso) {
            conteudo = Entrada_Para(executavel);
        } else {
            QFile recurso(QString::fromLatin1(arquivo.recurso));
            if (recurso.open(QIODevice::ReadOnly))
                conteudo = recurso.readAll();
        }
        const QString destino = Destino(pasta, arquivo);
        QSaveFile gravacao(destino);
        const bool gravou = !conteudo.isEmpty() && QDir().mkpath(QFileInfo(destino).path())
            && gravacao.open(QIODevice::WriteOnly) && gravacao.write(conteudo) == conteudo.size()
            && gravacao.commit();
        if (!gravou) {
            erros << "varnelo: não foi possível gravar " << destino << ": "
                  << (conteudo.isEmpty() ? QStringLiteral("recurso ausente do programa")
                                         : gravacao.errorString())
                  << '\n';
            for (const QString &gravado : gravados)
                saida << "Gravado: " << gravado << '\n';
            erros << "O atalho ficou incompleto; --remover-atalho apaga o que foi gravado.\n";
            return 1;
        }
        gravados << destino;
    }
    saida << "Atalho do Varnelo instalado no menu, para " << executavel << ":\n";
    for (const QString &gravado : gravados)
        saida << "  " << gravado << '\n';
    return 0;
}

int Remove_Atalho(const QString &, QTextStream &saida, QTextStream &erros)
{
    const QString pasta = Pasta_Dados_Usuario();
    int status = 0;
    QStringList removidos;
    for (const Arquivo_Atalho &arquivo : Arquivos) {
        const QString destino = Destino(pasta, arquivo);
        const QFileInfo info(destino);
        if (!info.exists() && !info.isSymLink())
            continue;
        QFile alvo(destino);
        if (alvo.remove()) {
            removidos << destino;
        } else {
            erros << "varnelo: não foi possível remover " << destino << ": " << alvo.errorString() << '\n';
            status = 1;
        }
    }
    if (removidos.isEmpty() && status == 0) {
        saida << "Não há atalho do Varnelo em " << pasta << ": nada a remover.\n";
        return 0;
    }
    if (!removidos.isEmpty()) {
        saida << "Atalho do Varnelo removido do menu:\n";
        for (const QString &removido : removidos)
            saida << "  " << removido << '\n';
    }
    return status;
}
