#include "linha_comando.h"

#include "atalho.h"
#include "contatos_linha.h"
#include "falha.h"
#include "historico_linha.h"
#include "letras.h"
#include "nome_arquivo.h"
#include "pastas.h"
#include "terminal.h"
#include "versao.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>
#include <vector>

namespace
{

struct Opcao {
    QStringList nomes; // a one-letter name is written "-v", the others "--version"
    QString valor; // the value's name in the help; empty for an option without a value
    QString descricao;
    Acao_Opcao acao;
    // Runs once the program folder is set as for a normal start (for options that read
    // or write the store).
    bool usa_pasta_programa;
    // An option that takes more than its value: the action receives the value, then the
    // positional arguments (exactly `posicionais` of them), then each companion option's value.
    Acao_Varios acao_varios = nullptr;
    int posicionais = 0;
    QStringList companheiras = {};
    // A companion of another option: given only with it (its long name), never alone.
    QString so_com = {};
    // The name of one positional argument it may take beyond `posicionais` ("DIAS").
    QString opcional = {};
};

int Mostra_Ajuda(const QString &, QTextStream &saida, QTextStream &erros);
int Mostra_Versao(const QString &, QTextStream &saida, QTextStream &);
int Configura_Sincronia_Pedida(const QStringList &valores, QTextStream &saida, QTextStream &erros);
int Sincroniza_Pedida(const QStringList &valores, QTextStream &saida, QTextStream &erros);
int Remove_Sincronia_Pedida(const QString &valor, QTextStream &saida, QTextStream &erros);
int Relatorio_Sincronia_Pedido(const QString &valor, QTextStream &saida, QTextStream &erros);
int Ativa_Automatica_Pedida(const QString &valor, QTextStream &saida, QTextStream &erros);
int Desativa_Automatica_Pedida(const QString &valor, QTextStream &saida, QTextStream &erros);

// Every option of the program, in the order the help lists them.
const std::vector<Opcao> &Opcoes()
{
    static const std::vector<Opcao> opcoes = {
        { { QStringLiteral("h"), QStringLiteral("help") }, {}, QStringLiteral("Mostra esta ajuda e termina."),
            Mostra_Ajuda, false },
        { { QStringLiteral("v"), QStringLiteral("version") }, {},
            QStringLiteral("Mostra a versão e termina."), Mostra_Versao, false },
        { { QStringLiteral("instalar-atalho") }, {},
            QStringLiteral("Põe esta cópia do Varnelo no menu de aplicativos do usuário."), Instala_Atalho,
            false },
        { { QStringLiteral("remover-atalho") }, {},
            QStringLiteral("Tira do menu o atalho e os ícones que --instalar-atalho gravou."), Remove_Atalho,
            false },
        { { QStringLiteral("exportar") }, QStringLiteral("ARQUIVO"),
            QStringLiteral("Grava todos os contatos em ARQUIVO (.vcf: vCard; .csv: planilha) e termina."),
            Exporta_Contatos, true },
        { { QStringLiteral("importar") }, QStringLiteral("ARQUIVO"),
            QStringLiteral(
                "Junta à agenda os contatos de ARQUIVO (.vcf, .csv ou a pasta Dat de outra cópia) e "
                "termina."),
            Importa_Contatos, true },
        { { QStringLiteral("configurar-sincronia") }, QStringLiteral("URL USUARIO"),
            QStringLiteral("Liga a agenda a um catálogo CardDAV (a senha vem da entrada padrão e fica "
                           "no chaveiro) e termina."),
            nullptr, true, Configura_Sincronia_Pedida, 1,
            { QStringLiteral("certificado"), QStringLiteral("livro"), QStringLiteral("sem-tls") } },
        { { QStringLiteral("certificado") }, QStringLiteral("ARQUIVO"),
            QStringLiteral("Com --configurar-sincronia: confia também no certificado de ARQUIVO."), nullptr,
            true, nullptr, 0, {}, QStringLiteral("configurar-sincronia") },
        { { QStringLiteral("livro") }, QStringLiteral("URL"),
            QStringLiteral(
                "Com --configurar-sincronia: usa o catálogo de endereços desta URL (quando a conta "
                "tem vários, ou para trocar de catálogo)."),
            nullptr, true, nullptr, 0, {}, QStringLiteral("configurar-sincronia") },
        { { QStringLiteral("sem-tls") }, {},
            QStringLiteral("Com --configurar-sincronia: aceita http:// para outra máquina, com a senha "
                           "passando pela rede sem criptografia."),
            nullptr, true, nullptr, 0, {}, QStringLiteral("configurar-sincronia") },
        { { QStringLiteral("sincronizar") }, {},
            QStringLiteral("Sincroniza a agenda com o catálogo configurado, nos dois sentidos, e termina."),
            nullptr, true, Sincroniza_Pedida, 0, { QStringLiteral("se-livre") } },
        { { QStringLiteral("se-livre") }, {},
            QStringLiteral(
                "Com --sincronizar: se a agenda está aberta (ou a sincronia não está configurada), "
                "não faz nada e termina bem, sem dizer nada."),
            nullptr, true, nullptr, 0, {}, QStringLiteral("sincronizar") },
        { { QStringLiteral("relatorio-sincronia") }, {},
            QStringLiteral("Mostra o que as últimas sincronias fizeram e termina."),
            Relatorio_Sincronia_Pedido, true },
        { { QStringLiteral("ativar-sincronia-automatica") }, {},
            QStringLiteral("Sincroniza sozinho a cada 15 minutos, com a agenda fechada (um timer do systemd "
                           "do usuário)."),
            Ativa_Automatica_Pedida, true },
        { { QStringLiteral("desativar-sincronia-automatica") }, {},
            QStringLiteral("Tira o timer que --ativar-sincronia-automatica pôs."), Desativa_Automatica_Pedida,
            true },
        { { QStringLiteral("remover-sincronia") }, {},
            QStringLiteral("Desliga a sincronia: apaga a configuração, o estado e a senha do chaveiro."),
            Remove_Sincronia_Pedida, true },
        { { QStringLiteral("historico") }, {},
            QStringLiteral("Mostra as mudanças da agenda nos últimos DIAS dias (7 sem DIAS), da mais nova à "
                           "mais antiga, e termina."),
            nullptr, true, Mostra_Historico, 0, {}, {}, QStringLiteral("DIAS") },
        { { QStringLiteral("restaurar") }, QStringLiteral("MOMENTO"),
            QStringLiteral("Volta cada posição ao que guardava em MOMENTO (2027-01-03, 2027-01-03T22:10:05, "
                           "30min, 2h, 1d, 7d), depois de mostrar o que muda e perguntar, e termina."),
            nullptr, true, Restaura_Historico, 0, { QStringLiteral("sim") } },
        { { QStringLiteral("sim") }, {}, QStringLiteral("Com --restaurar: restaura sem perguntar."), nullptr,
            true, nullptr, 0, {}, QStringLiteral("restaurar") },
    };
    return opcoes;
}

// Qt's own options, read by QApplication (and its X11 platform) from the same command
// line: the parser must know them so as not to take them for unknown ones.
const char *const Opcoes_Qt_Com_Valor[] = { "platform", "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "session", "display",
    "name", "visual", "style", "stylesheet" };
const char *const Opcoes_Qt_Sem_Valor[]
    = { "reverse", "nograb", "dograb", "sync", "widgetcount", "testability" };

QString Escrita(const QString &nome)
{
    return (nome.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + nome;
}

QString Nome_Programa()
{
    const QString nome = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    return nome.isEmpty() ? QStringLiteral("varnelo") : Para_Terminal(nome);
}

// A terminal of 80 columns breaks a longer line anywhere, even mid-word. Measured in UTF-8
// bytes, which is what fold and many terminals' tools count, so an accent never pushes a line over.
constexpr qsizetype Colunas_Ajuda = 79;

qsizetype Largura(const QString &texto)
{
    return texto.toUtf8().size();
}

// `texto` broken at spaces into lines of at most Colunas_Ajuda, the first after `inicio`, the
// others after as many spaces as `recuo`; a word longer than a line (a long path) is cut.
QString Quebra_Linhas(const QString &inicio, const QString &texto, qsizetype recuo)
{
    QString resultado;
    QString linha = inicio;
    bool vazia = true;
    const auto fecha = [&] {
        resultado += linha + u'\n';
        linha = QString(recuo, u' ');
        vazia = true;
    };
    for (QString palavra : texto.split(u' ', Qt::SkipEmptyParts)) {
        if (!vazia && Largura(linha) + 1 + Largura(palavra) > Colunas_Ajuda)
            fecha();
        while (Largura(linha) + (vazia ? 0 : 1) + Largura(palavra) > Colunas_Ajuda) {
            qsizetype cabe = 0;
            const qsizetype livre = Colunas_Ajuda - Largura(linha) - (vazia ? 0 : 1);
            while (cabe < palavra.size() && Largura(palavra.left(cabe + 1)) <= livre)
                ++cabe;
            if (cabe > 0 && palavra[cabe - 1].isHighSurrogate())
                --cabe;
            if (cabe == 0 && vazia)
                cabe = 1;
            linha += (vazia ? QString() : QStringLiteral(" ")) + palavra.left(cabe);
            palavra.remove(0, cabe);
            vazia = false;
            fecha();
        }
        if (palavra.isEmpty())
            continue;
        linha += (vazia ? QString() : QStringLiteral(" ")) + palavra;
        vazia = false;
    }
    if (!vazia || !linha.trimmed().isEmpty() || resultado.isEmpty())
        resultado += linha + u'\n';
    return resultado;
}

int Mostra_Ajuda(const QString &, QTextStream &saida, QTextStream &)
{
    // An option too long for the column has its description on the next line.
    constexpr qsizetype Coluna_Descricao = 26;
    // Where this copy's store is, by the rule every start follows; nothing is made to tell it.
    QString dados;
    if (Pasta_Programa().isEmpty())
        if (const Resultado falha = Localiza_Pasta_Programa())
            dados = QStringLiteral("não foi possível saber onde ficam os dados: ")
                + Mensagem_Terminal(*falha).replace(u'\n', u' ');
    if (dados.isEmpty())
        dados = QStringLiteral("os dados ficam em %1.")
                    .arg(Para_Terminal(QDir::toNativeSeparators(Caminho_Completo(Pasta_Dados_Relativa()))));
    saida << "Uso: " << Nome_Programa() << " [opção]\n\n"
          << Quebra_Linhas(
                 {}, QStringLiteral("Varnelo, a agenda telefônica. Sem opções, abre a agenda; ") + dados, 0)
          << "\nOpções:\n";
    for (const Opcao &opcao : Opcoes()) {
        QStringList nomes;
        for (const QString &nome : opcao.nomes)
            nomes << Escrita(nome);
        QString coluna = QStringLiteral("  ") + nomes.join(QStringLiteral(", "));
        if (!opcao.valor.isEmpty())
            coluna += u' ' + opcao.valor;
        if (!opcao.opcional.isEmpty())
            coluna += QStringLiteral(" [%1]").arg(opcao.opcional);
        if (Largura(coluna) + 2 > Coluna_Descricao) {
            saida << coluna << '\n';
            coluna.clear();
        }
        saida << Quebra_Linhas(coluna.leftJustified(Coluna_Descricao), opcao.descricao, Coluna_Descricao);
    }
    saida << '\n'
          << Quebra_Linhas({},
                 QStringLiteral(
                     "Também valem as opções do Qt, como -platform NOME, -style NOME e -display TELA."),
                 0);
    return 0;
}

int Mostra_Versao(const QString &, QTextStream &saida, QTextStream &)
{
    saida << "Varnelo " << Versao_Texto << '\n';
    return 0;
}

// What the command line asks for: one option to run, or none (the window), or an error.
struct Pedido {
    const Opcao *opcao = nullptr;
    QString valor;
    QStringList valores; // for an option with acao_varios
    QString erro;
};

// An option's name as the user typed it: "-hv" stays "-hv", as the parser would not say.
QString Como_Digitada(const QString &nome, const QStringList &argumentos)
{
    const QString curta = u'-' + nome;
    for (const QString &argumento : argumentos)
        if (argumento == curta || argumento.startsWith(curta + u'='))
            return curta;
    return QStringLiteral("--") + nome;
}

// The parser's own errors are in English (no translator exists before the application).
QString Traduz_Erro(const QCommandLineParser &leitor, const QStringList &argumentos)
{
    if (!leitor.unknownOptionNames().isEmpty()) {
        QStringList nomes;
        for (const QString &nome : leitor.unknownOptionNames())
            nomes << Como_Digitada(nome, argumentos);
        return (nomes.size() == 1 ? QStringLiteral("opção desconhecida: ")
                                  : QStringLiteral("opções desconhecidas: "))
            + nomes.join(QStringLiteral(", "));
    }
    const QString texto = leitor.errorText();
    static const QRegularExpression falta(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression sobra(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const auto achado = falta.match(texto); achado.hasMatch())
        return QStringLiteral("falta o valor de %1").arg(achado.captured(1));
    if (const auto achado = sobra.match(texto); achado.hasMatch())
        return QStringLiteral("a opção %1 não leva valor").arg(achado.captured(1));
    return QStringLiteral("linha de comando inválida (%1)").arg(texto);
}

// Short options grouped as a terminal's tools take them: "-hv" is "-h -v". A word with one
// dash that names an option of its own (Qt's "-platform") or holds a letter that is not a
// short option stays as it is, and the parser reads or refuses it whole.
QStringList Separa_Curtas(const QStringList &argumentos)
{
    QStringList curtas, longas, com_valor, com_opcional;
    for (const Opcao &opcao : Opcoes())
        for (const QString &nome : opcao.nomes) {
            (nome.size() == 1 ? curtas : longas) << nome;
            if (!opcao.valor.isEmpty())
                com_valor << nome;
            if (!opcao.opcional.isEmpty())
                com_opcional << nome;
        }
    for (const char *nome : Opcoes_Qt_Com_Valor) {
        longas << QString::fromLatin1(nome);
        com_valor << QString::fromLatin1(nome);
    }
    for (const char *nome : Opcoes_Qt_Sem_Valor)
        longas << QString::fromLatin1(nome);
    QStringList separados;
    bool opcoes = true;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString &argumento = argumentos[i];
        const QString nome = argumento.mid(1);
        // The value of the option before it ("--exportar -hv") is a value, whatever it looks like.
        const QString anterior = i > 0 ? argumentos[i - 1] : QString();
        const bool valor = anterior.startsWith(u'-') && !anterior.contains(u'=')
            && com_valor.contains(anterior.mid(anterior.startsWith(QLatin1String("--")) ? 2 : 1));
        const bool agrupadas = opcoes && !valor && i > 0 && argumento.size() > 2 && argumento.startsWith(u'-')
            && !argumento.startsWith(QLatin1String("--")) && !longas.contains(nome.section(u'=', 0, 0))
            && std::all_of(nome.begin(), nome.end(), [&](QChar c) { return curtas.contains(QString(c)); });
        if (argumento == QLatin1String("--"))
            opcoes = false;
        // "--historico -1": a negative number where DIAS goes is a DIAS its option refuses, not
        // an unknown option.
        if (opcoes && anterior.startsWith(QLatin1String("--")) && com_opcional.contains(anterior.mid(2))
            && argumento.size() > 1 && argumento.startsWith(u'-') && argumento[1].isDigit()) {
            separados << QStringLiteral("--") << argumento;
            opcoes = false;
            continue;
        }
        if (!agrupadas) {
            separados << argumento;
            continue;
        }
        for (const QChar c : nome)
            separados << QStringLiteral("-") + c;
    }
    return separados;
}

Pedido Le_Pedido(const QStringList &dados)
{
    const QStringList argumentos = Separa_Curtas(dados);
    QCommandLineParser leitor;
    // "-platform xcb" as Qt writes its options, not as -p -l -a ...
    leitor.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Opcao &opcao : Opcoes())
        leitor.addOption(QCommandLineOption(opcao.nomes, opcao.descricao, opcao.valor));
    for (const char *nome : Opcoes_Qt_Com_Valor)
        leitor.addOption(QCommandLineOption(QString::fromLatin1(nome), {}, QStringLiteral("valor")));
    for (const char *nome : Opcoes_Qt_Sem_Valor)
        leitor.addOption(QCommandLineOption(QString::fromLatin1(nome)));

    Pedido pedido;
    if (!leitor.parse(argumentos)) {
        pedido.erro = Traduz_Erro(leitor, argumentos);
        return pedido;
    }
    QStringList dadas;
    QStringList companheiras_dadas;
    for (const Opcao &opcao : Opcoes()) {
        const QString &nome = opcao.nomes.constFirst();
        if (!leitor.isSet(nome))
            continue;
        const QString escrita = Escrita(opcao.nomes.constLast());
        if (!opcao.valor.isEmpty() && leitor.values(nome).size() > 1) {
            pedido.erro = QStringLiteral("a opção %1 foi dada mais de uma vez").arg(escrita);
            return pedido;
        }
        if (!opcao.so_com.isEmpty()) {
            companheiras_dadas << opcao.nomes.constLast();
            continue;
        }
        dadas << escrita;
        if (!pedido.opcao) {
            pedido.opcao = &opcao;
            if (!opcao.valor.isEmpty())
                pedido.valor = leitor.value(nome);
        }
    }
    if (dadas.size() > 1) {
        pedido = {};
        pedido.erro = QStringLiteral("use uma opção de cada vez (%1)").arg(dadas.join(QStringLiteral(", ")));
        return pedido;
    }
    for (const QString &companheira : companheiras_dadas)
        if (!pedido.opcao || !pedido.opcao->companheiras.contains(companheira)) {
            const auto dona = std::find_if(Opcoes().begin(), Opcoes().end(),
                [&](const Opcao &o) { return o.nomes.constLast() == companheira; });
            pedido = {};
            pedido.erro = QStringLiteral("a opção %1 só vale com %2")
                              .arg(Escrita(companheira), Escrita(dona->so_com));
            return pedido;
        }
    const QStringList posicionais = leitor.positionalArguments();
    const int esperados = pedido.opcao ? pedido.opcao->posicionais : 0;
    const int aceitos = esperados + (pedido.opcao && !pedido.opcao->opcional.isEmpty() ? 1 : 0);
    if (posicionais.size() > aceitos) {
        pedido = {};
        pedido.erro = QStringLiteral("argumento inesperado: %1").arg(posicionais.value(aceitos));
        return pedido;
    }
    if (posicionais.size() < esperados) {
        const QString escrita = Escrita(pedido.opcao->nomes.constLast());
        pedido = {};
        pedido.erro = QStringLiteral("falta o valor de %1").arg(escrita);
        return pedido;
    }
    if (pedido.opcao && pedido.opcao->acao_varios) {
        pedido.valores << pedido.valor << posicionais;
        // A companion without a value is "1" when given.
        for (const QString &companheira : pedido.opcao->companheiras) {
            const auto dona = std::find_if(Opcoes().begin(), Opcoes().end(),
                [&](const Opcao &o) { return o.nomes.constLast() == companheira; });
            if (dona != Opcoes().end() && dona->valor.isEmpty())
                pedido.valores << (leitor.isSet(companheira) ? QStringLiteral("1") : QString());
            else
                pedido.valores << leitor.value(companheira);
        }
    }
    return pedido;
}

// The store's folder exactly as Main() finds it for a normal start: never a store elsewhere.
// Nothing is made here; a writer makes what it needs through the store's one way in.
Resultado Prepara_Pasta_Agenda()
{
    if (Pasta_Programa().isEmpty())
        return Localiza_Pasta_Programa();
    return std::nullopt;
}

// Set by Executa: the sync's own actions in varnelo-sincronia, none in varnelo.
const Acoes_Sincronia *acoes_sincronia = nullptr;
char **argumentos_originais = nullptr;

// The helper sits beside this executable's real file in a portable folder (and a build), and in
// the installed layout in the prefix's libexec/varnelo, a program no user runs by name. The
// terminal (and so the password read without echo) and the exit status are the helper's own
// after exec.
int Passa_Ao_Ajudante(QTextStream &erros)
{
    const QByteArray programa = Executavel_Programa();
    int erro = errno;
    QByteArray ajudante = "varnelo-sincronia";
    if (!programa.isEmpty()) {
        // The helper takes this program's store, wherever its own file really is.
        ::setenv("VARNELO_PROGRAMA", programa.constData(), 1);
        ajudante = Ajudante_Sincronia();
        ::execv(ajudante.constData(), argumentos_originais);
        erro = errno;
    }
    Escreve_Mensagem(erros,
        QStringLiteral("a sincronia não está disponível: não foi possível executar %1. %2")
            .arg(Para_Terminal(Nome_De_Bytes(ajudante)), Texto_Erro(erro)));
    return 1;
}

int Configura_Sincronia_Pedida(const QStringList &valores, QTextStream &saida, QTextStream &erros)
{
    if (acoes_sincronia)
        return acoes_sincronia->configura(valores, saida, erros);
    return Passa_Ao_Ajudante(erros);
}

int Sincroniza_Pedida(const QStringList &valores, QTextStream &saida, QTextStream &erros)
{
    if (acoes_sincronia)
        return acoes_sincronia->sincroniza(valores, saida, erros);
    return Passa_Ao_Ajudante(erros);
}

int Relatorio_Sincronia_Pedido(const QString &valor, QTextStream &saida, QTextStream &erros)
{
    if (acoes_sincronia)
        return acoes_sincronia->relatorio(valor, saida, erros);
    return Passa_Ao_Ajudante(erros);
}

int Ativa_Automatica_Pedida(const QString &valor, QTextStream &saida, QTextStream &erros)
{
    if (acoes_sincronia)
        return acoes_sincronia->ativa_automatica(valor, saida, erros);
    return Passa_Ao_Ajudante(erros);
}

int Desativa_Automatica_Pedida(const QString &valor, QTextStream &saida, QTextStream &erros)
{
    if (acoes_sincronia)
        return acoes_sincronia->desativa_automatica(valor, saida, erros);
    return Passa_Ao_Ajudante(erros);
}

int Remove_Sincronia_Pedida(const QString &valor, QTextStream &saida, QTextStream &erros)
{
    if (acoes_sincronia)
        return acoes_sincronia->remove(valor, saida, erros);
    return Passa_Ao_Ajudante(erros);
}

bool Da_Sincronia(const Opcao &opcao)
{
    return opcao.acao == Remove_Sincronia_Pedida || opcao.acao == Relatorio_Sincronia_Pedido
        || opcao.acao == Ativa_Automatica_Pedida || opcao.acao == Desativa_Automatica_Pedida
        || opcao.acao_varios == Sincroniza_Pedida || opcao.acao_varios == Configura_Sincronia_Pedida;
}

} // namespace

QByteArray Executavel_Programa()
{
    // In bytes from the kernel, as the store rule reads it: a folder name need not be UTF-8.
    QByteArray executavel(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", executavel.data(), size_t(executavel.size()));
    if (n <= 0 || n >= executavel.size()) {
        errno = n < 0 ? errno : ENAMETOOLONG;
        return {};
    }
    executavel.truncate(n);
    return executavel;
}

QByteArray Ajudante_Sincronia()
{
    const QByteArray programa = Executavel_Programa();
    if (programa.isEmpty())
        return {};
    const QByteArray pasta = programa.left(programa.lastIndexOf('/') + 1);
    const QByteArray ao_lado = pasta + "varnelo-sincronia";
    if (::access(ao_lado.constData(), F_OK) == 0 || !pasta.endsWith("/bin/"))
        return ao_lado;
    const QByteArray instalado = pasta.chopped(4) + "libexec/varnelo/varnelo-sincronia";
    return ::access(instalado.constData(), F_OK) == 0 ? instalado : ao_lado;
}

QStringList Nomes_Opcoes()
{
    QStringList nomes;
    for (const Opcao &opcao : Opcoes())
        nomes << Escrita(opcao.nomes.constLast());
    return nomes;
}

void Prepara_Processo()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

namespace
{

// The status of a run whose output could not all be written (a full disk, a closed pipe):
// a failure, said on standard error while that can still be written.
// Every command's standard output and error.
struct Terminal_Padrao {
    Saida_Padrao arquivo_saida { stdout };
    Saida_Padrao arquivo_erros { stderr };
    QTextStream saida { &arquivo_saida };
    QTextStream erros { &arquivo_erros };
};

int Confere_Escrita(int status, Terminal_Padrao &terminal)
{
    terminal.saida.flush();
    if (const int erro = terminal.arquivo_saida.Primeiro_Erro();
        erro != 0 || terminal.saida.status() != QTextStream::Ok) {
        Escreve_Mensagem(terminal.erros,
            QStringLiteral("não foi possível escrever na saída padrão: %1")
                .arg(Texto_Erro(erro != 0 ? erro : EIO)));
        status = 1;
    }
    terminal.erros.flush();
    if (terminal.arquivo_erros.Primeiro_Erro() != 0 || terminal.erros.status() != QTextStream::Ok)
        status = std::max(status, 1);
    return status;
}

int Executa_Pedido(int argc, char *argv[], Acao_Janela janela, const Acoes_Sincronia *sincronia)
{
    Prepara_Processo();
    acoes_sincronia = sincronia;
    argumentos_originais = argv;
    // A file name is bytes, not always UTF-8: each argument keeps its bytes (nome_arquivo.h).
    QStringList argumentos;
    for (int i = 0; i < argc; ++i)
        argumentos << Nome_De_Bytes(argv[i]);
    const Pedido pedido = Le_Pedido(argumentos);

    if (!pedido.erro.isEmpty()) {
        Terminal_Padrao terminal;
        const QString nome = QFileInfo(argumentos.value(0)).fileName();
        Escreve_Mensagem(terminal.erros,
            QStringLiteral("%1\nUse «%2 --help» para ver as opções.")
                .arg(Para_Terminal(pedido.erro),
                    nome.isEmpty() ? QStringLiteral("varnelo") : Para_Terminal(nome)));
        return std::max(Confere_Escrita(2, terminal), 2);
    }
    if (sincronia && (!pedido.opcao || !Da_Sincronia(*pedido.opcao))) {
        Terminal_Padrao terminal;
        Escreve_Mensagem(terminal.erros,
            QStringLiteral(
                "o varnelo-sincronia só executa as opções da sincronia; o resto é com o varnelo."));
        return std::max(Confere_Escrita(2, terminal), 2);
    }
    if (!pedido.opcao)
        return janela ? janela(argc, argv) : 2;

    QCoreApplication aplicacao(argc, argv);
    Terminal_Padrao terminal;
    if (pedido.opcao->usa_pasta_programa)
        if (const Resultado falha = Prepara_Pasta_Agenda()) {
            Escreve_Mensagem(terminal.erros, Mensagem_Terminal(*falha));
            return Confere_Escrita(1, terminal);
        }
    const int status = pedido.opcao->acao_varios
        ? pedido.opcao->acao_varios(pedido.valores, terminal.saida, terminal.erros)
        : pedido.opcao->acao(pedido.valor, terminal.saida, terminal.erros);
    return Confere_Escrita(status, terminal);
}

} // namespace

int Executa(int argc, char *argv[], Acao_Janela janela, const Acoes_Sincronia *sincronia)
{
    // Memory that runs out, on any command or in the window, is a failure like the others. The
    // words are ready before and written with no allocation; the store's lock, held by an
    // object on the way down, is let go as the stack unwinds.
    try {
        return Executa_Pedido(argc, argv, janela, sincronia);
    } catch (const std::bad_alloc &) {
        static constexpr char Texto[]
            = "varnelo: não há memória suficiente para continuar; a operação foi interrompida.\n";
        std::fflush(stdout);
        [[maybe_unused]] const ssize_t escrito = ::write(STDERR_FILENO, Texto, sizeof Texto - 1);
        return 1;
    }
}
