#include "atalho.h"

#include "aplicativo.h"
#include "arquivo.h"
#include "falha.h"
#include "pastas.h"
#include "sistema.h"
#include "terminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <vector>

namespace
{

struct Arquivo_Atalho {
    const char *recurso;
    const char *destino; // under the user's data folder; %1 is the application id
};

// The template's Exec and TryExec lines are rewritten for this copy; the icons are written as they are.
constexpr const char *Entrada_Recurso = ":/varnelo.desktop";
constexpr Arquivo_Atalho Arquivos[] = {
    { Entrada_Recurso, "applications/%1.desktop" },
    { ":/icones/varnelo-48.png", "icons/hicolor/48x48/apps/%1.png" },
    { ":/icones/varnelo-64.png", "icons/hicolor/64x64/apps/%1.png" },
    { ":/icones/varnelo-128.png", "icons/hicolor/128x128/apps/%1.png" },
    { ":/icones/varnelo-256.png", "icons/hicolor/256x256/apps/%1.png" },
    { ":/icones/varnelo.svg", "icons/hicolor/scalable/apps/%1.svg" },
};

// The key that marks an entry as written by --instalar-atalho.
constexpr char Chave_Nossa[] = "X-Varnelo-Atalho=true";
// Far more than any file of ours; a bigger one is not read to be recognised.
constexpr qint64 Maximo_Arquivo = 4 * 1024 * 1024;

QString Destino(const QString &pasta, const Arquivo_Atalho &arquivo)
{
    return pasta + u'/' + QString::fromLatin1(arquivo.destino).arg(QLatin1String(Id_Aplicativo));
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
    }
    citado += u'"';
    return Valor_Texto(citado);
}

// GLib launches no Exec with a field code it does not know, and the entry's lines hold no
// control character: such a path cannot be started from a menu.
bool Pode_Lancar(const QString &caminho)
{
    for (QChar c : caminho)
        if (c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return !caminho.isEmpty();
}

QByteArray Le_Recurso(const char *recurso)
{
    QFile arquivo(QString::fromLatin1(recurso));
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

QByteArray Entrada_Para(const QByteArray &modelo, const QString &executavel)
{
    QString texto;
    for (const QString &linha : QString::fromUtf8(modelo).split(u'\n')) {
        if (linha.startsWith(QLatin1String("Exec=")))
            texto += QStringLiteral("Exec=") + Argumento_Exec(executavel) + u'\n';
        else if (linha.startsWith(QLatin1String("TryExec=")))
            texto += QStringLiteral("TryExec=") + Valor_Texto(executavel) + u'\n';
        else if (!linha.isEmpty())
            texto += linha + u'\n';
    }
    return texto.toUtf8() + Chave_Nossa + '\n';
}

enum class Dono { Ninguem, Nos, Outro, Ligacao, Especial };

// Who the file at `destino` belongs to: an entry is ours when it carries our key, an icon
// when it is ours byte for byte.
Dono Dono_De(const QString &destino, const Arquivo_Atalho &arquivo, const QByteArray &icone)
{
    const QFileInfo info(destino);
    if (info.isSymLink())
        return Dono::Ligacao;
    if (!info.exists())
        return Dono::Ninguem;
    if (!info.isFile())
        return Dono::Especial;
    QByteArray bytes;
    if (Le_Arquivo_Limitado(QFile::encodeName(destino), destino, Maximo_Arquivo, bytes))
        return Dono::Outro;
    if (arquivo.recurso != Entrada_Recurso)
        return bytes == icone ? Dono::Nos : Dono::Outro;
    for (const QByteArray &linha : bytes.split('\n'))
        if (linha.trimmed() == Chave_Nossa)
            return Dono::Nos;
    return Dono::Outro;
}

QString Motivo(Dono dono)
{
    switch (dono) {
    case Dono::Ligacao:
        return QStringLiteral("É uma ligação simbólica; o Varnelo não grava através dela.");
    case Dono::Especial:
        return QStringLiteral("Não é um arquivo comum.");
    default:
        return QStringLiteral("O arquivo não foi gravado pelo Varnelo; ele fica como está.");
    }
}

// Written beside its place and renamed over it: a link put there meanwhile is replaced,
// never written through.
Resultado Grava_Arquivo(const QString &destino, const QByteArray &conteudo)
{
    if (Resultado sem_pasta = Cria_Caminho(QFileInfo(destino).path()))
        return sem_pasta;
    Substituicao substituicao;
    substituicao.nativo = QFile::encodeName(destino);
    substituicao.nome = destino;
    substituicao.limite = Maximo_Arquivo;
    substituicao.sincroniza_pasta = false;
    substituicao.permissoes = 0644;
    return Substitui_Por_Temporario(substituicao, conteudo);
}

// The contents of every file of the entry for `executavel`, once each place is known to
// be free or ours: a refusal leaves the menu as it was.
Resultado Prepara_Atalho(const QString &executavel, const QString &pasta, std::vector<QByteArray> &conteudos)
{
    if (!Pode_Lancar(executavel))
        return Falha { Falha::Operacao::Por_No_Menu, executavel, Falha::Causa::Caminho_Sem_Menu };
    for (const Arquivo_Atalho &arquivo : Arquivos) {
        const QByteArray bytes = Le_Recurso(arquivo.recurso);
        if (bytes.isEmpty())
            return Falha { Falha::Operacao::Ler_Recurso, QString::fromLatin1(arquivo.recurso),
                Falha::Causa::Recurso_Falta };
        const QString destino = Destino(pasta, arquivo);
        if (const Dono dono = Dono_De(destino, arquivo, bytes); dono != Dono::Ninguem && dono != Dono::Nos)
            return Falha::Com_Texto(Falha::Operacao::Substituir, destino, Motivo(dono));
        conteudos.push_back(arquivo.recurso == Entrada_Recurso ? Entrada_Para(bytes, executavel) : bytes);
    }
    return std::nullopt;
}

} // namespace

int Instala_Atalho(const QString &, QTextStream &saida, QTextStream &erros)
{
    // Empty for a path that is not valid in the locale's encoding, which an entry could not hold either.
    const QString executavel = QCoreApplication::applicationFilePath();
    if (executavel.isEmpty()) {
        Escreve_Mensagem(erros,
            QStringLiteral("não foi possível saber o caminho deste executável; o atalho não foi instalado."));
        return 1;
    }
    // An installed copy's entry and icons come with what installed it (the package, or the
    // prefix's share/): one of ours in the user's folder would hide that one.
    if (Pasta_Programa().isEmpty() && !Localiza_Pasta_Programa() && E_Copia_Instalada()) {
        const QString prefixo = QDir::cleanPath(Pasta_Programa() + QStringLiteral("/.."));
        saida << "Esta cópia do Varnelo foi instalada, e o atalho do menu veio com ela: "
              << Para_Terminal(prefixo
                     + QStringLiteral("/share/applications/%1.desktop").arg(QLatin1String(Id_Aplicativo)))
              << ".\nNada foi gravado.\n";
        return 0;
    }
    const QString pasta = Pasta_Dados_Usuario();
    std::vector<QByteArray> conteudos;
    if (const Resultado falha = Prepara_Atalho(executavel, pasta, conteudos)) {
        Escreve_Mensagem(erros, Mensagem_Terminal(*falha) + QStringLiteral("\nO atalho não foi instalado."));
        return 1;
    }

    QStringList gravados;
    for (std::size_t i = 0; i < conteudos.size(); ++i) {
        const QString destino = Destino(pasta, Arquivos[i]);
        if (const Resultado falha = Grava_Arquivo(destino, conteudos[i])) {
            if (gravados.isEmpty()) {
                Escreve_Mensagem(
                    erros, Mensagem_Terminal(*falha) + QStringLiteral("\nO atalho não foi instalado."));
                return 1;
            }
            for (const QString &gravado : gravados)
                saida << "Gravado: " << Para_Terminal(gravado) << '\n';
            saida.flush();
            Escreve_Mensagem(erros,
                Mensagem_Terminal(*falha)
                    + QStringLiteral(
                        "\nO atalho ficou incompleto; --remover-atalho apaga o que foi gravado."));
            return 1;
        }
        gravados << destino;
    }
    saida << "Atalho do Varnelo instalado no menu, para " << Para_Terminal(executavel) << ":\n";
    for (const QString &gravado : gravados)
        saida << "  " << Para_Terminal(gravado) << '\n';
    return 0;
}

int Remove_Atalho(const QString &, QTextStream &saida, QTextStream &erros)
{
    const QString pasta = Pasta_Dados_Usuario();
    int status = 0;
    QStringList removidos, alheios;
    for (const Arquivo_Atalho &arquivo : Arquivos) {
        const QString destino = Destino(pasta, arquivo);
        const Dono dono = Dono_De(destino, arquivo, Le_Recurso(arquivo.recurso));
        if (dono == Dono::Ninguem)
            continue;
        if (dono != Dono::Nos) {
            alheios << destino;
            continue;
        }
        QFile alvo(destino);
        if (alvo.remove()) {
            removidos << destino;
        } else {
            const int erro = errno;
            Escreve_Mensagem(
                erros, Mensagem_Terminal(Falha { Falha::Operacao::Remover_Arquivo, destino, erro }));
            status = 1;
        }
    }
    if (removidos.isEmpty() && status == 0)
        saida << "Não há atalho do Varnelo em " << Para_Terminal(pasta) << ": nada a remover.\n";
    if (!removidos.isEmpty()) {
        saida << "Atalho do Varnelo removido do menu:\n";
        for (const QString &removido : removidos)
            saida << "  " << Para_Terminal(removido) << '\n';
    }
    if (!alheios.isEmpty()) {
        saida << "Ficaram como estão, porque não foram gravados pelo Varnelo:\n";
        for (const QString &alheio : alheios)
            saida << "  " << Para_Terminal(alheio) << '\n';
    }
    return status;
}
