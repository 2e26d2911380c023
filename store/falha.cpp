/*
 * Turns a failure kept as data into the Portuguese text a person reads. The constructors and
 * factories settle the cause first: an errno value, a case of the program's own, or words that
 * came from elsewhere. Mensagem then picks the sentence around it and fills in the operation, the
 * path and the reason, which Texto_Motivo chooses by cause and takes from Texto_Erro when it is an
 * errno value. Nothing is cached: whether the copy is installed is asked while the message is
 * built, so a path is worded as it stands then and not as it stood when the operation failed.
 */
#include "falha.h"

#include "letras.h"
#include "pagina.h"
#include "pastas.h"
#include "trava.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

// Gives an infinitive phrase without the path, to fit between "Não foi possível" and the name in
// Mensagem. The switch has no default, so a compiler that checks enum switches can point at an
// operation added without its words; the empty string after it is reached only by a value outside
// the enum.
QString Texto_Operacao(Falha::Operacao operacao)
{
    switch (operacao) {
    case Falha::Operacao::Abrir_Arquivo:
        return QStringLiteral("abrir o arquivo");
    case Falha::Operacao::Ler_Arquivo:
        return QStringLiteral("ler o arquivo");
    case Falha::Operacao::Gravar_Arquivo:
        return QStringLiteral("gravar o arquivo");
    case Falha::Operacao::Criar_Arquivo:
        return QStringLiteral("criar o arquivo");
    case Falha::Operacao::Remover_Arquivo:
        return QStringLiteral("remover o arquivo");
    case Falha::Operacao::Criar_Pasta:
        return QStringLiteral("criar a pasta");
    case Falha::Operacao::Abrir_Pasta:
        return QStringLiteral("abrir a pasta");
    case Falha::Operacao::Localizar_Pasta:
        return QStringLiteral("localizar a pasta");
    case Falha::Operacao::Travar_Agenda:
        return QStringLiteral("travar a agenda");
    case Falha::Operacao::Abrir_Agenda:
        return QStringLiteral("abrir a agenda");
    case Falha::Operacao::Ler_Recurso:
        return QStringLiteral("ler o recurso");
    case Falha::Operacao::Por_No_Menu:
        return QStringLiteral("pôr no menu");
    case Falha::Operacao::Substituir:
        return QStringLiteral("substituir");
    case Falha::Operacao::Guardar_Senha:
        return QStringLiteral("guardar a senha");
    case Falha::Operacao::Ler_Senha:
        return QStringLiteral("ler a senha");
    case Falha::Operacao::Apagar_Senha:
        return QStringLiteral("apagar a senha");
    }
    return {};
}

// The folder of a file as a message names it: "\Dat\A" of "\Dat\A\1.dat", "/tmp" of "/tmp/a.vcf".
QString Pasta_Do_Nome(const QString &nome)
{
    // Store paths use backslashes and other paths may use slashes, so the later of the two wins; a
    // separator that is absent counts as -1. In "/tmp/a.vcf" the last slash is at 4, and the first
    // 4 characters are "/tmp".
    const qsizetype barra = std::max(nome.lastIndexOf(u'\\'), nome.lastIndexOf(u'/'));
    if (barra < 0)
        return QStringLiteral(".");
    // A separator at 0 is the root itself and has to be kept: "/a.vcf" gives "/", where cutting
    // before it would give an empty name.
    return barra == 0 ? nome.left(1) : nome.left(barra);
}

} // namespace

// In the initializer `erro` is the parameter, while the body needs `this->erro` to reach the
// number just stored. The cause stays Sistema, its default, when there is a number.
Falha::Falha(Operacao operacao, QString relativo, const std::error_code &erro)
    : operacao(operacao)
    , relativo(std::move(relativo))
    , erro(Numero_Erro(erro))
{
    // With no errno equivalent, the library's own words are saved now, because the error_code is
    // not kept and Texto_Motivo could not ask for them later.
    if (this->erro == 0) {
        causa = Causa::Texto;
        texto = QString::fromLocal8Bit(erro.message());
    }
}

// For words already chosen elsewhere: Texto_Motivo returns them untouched, so a path inside them
// does not go through `nomeia`.
Falha Falha::Com_Texto(Operacao operacao, QString relativo, QString texto)
{
    Falha falha(operacao, std::move(relativo), Causa::Texto);
    falha.texto = std::move(texto);
    return falha;
}

// The operation is fixed as writing the file, since entries are refused only on the way to a
// write. `pagina_gravada` stays false, so Mensagem says that the page could not be written.
Falha Falha::Das_Entradas(QString relativo, const Recusa &recusa)
{
    Falha falha(Operacao::Gravar_Arquivo, std::move(relativo), Causa::Entradas_Recusadas);
    falha.recusa = recusa;
    falha.recusada = true;
    return falha;
}

// `nomeia` is called without a check, so it must point to a function. It matters only to the
// causes whose sentence itself names a path; the path of the failed operation is added by
// Mensagem.
QString Falha::Texto_Motivo(Nomeia_Caminho nomeia) const
{
    switch (causa) {
    case Causa::Sistema:
        return Texto_Erro(erro);
    case Causa::Entradas_Recusadas:
        return Descreve_Recusa(recusa);
    case Causa::Nao_Comum:
        return QStringLiteral("Não é um arquivo comum.");
    case Causa::Pagina_Grande:
        return QStringLiteral("O arquivo passa de %1 MiB, o máximo de uma página.")
            .arg(Tamanho_Maximo_Pagina / (1024 * 1024));
    case Causa::Arquivo_Grande:
        // The shift divides by 1,048,576 and drops the remainder: a limit of 5,242,880 bytes reads
        // as 5 MiB. Whoever sets this cause must also fill in `limite`, which is 0 otherwise.
        return QStringLiteral("O arquivo passa de %1 MiB.").arg(limite >> 20);
    case Causa::Ligacao_Na_Exportacao:
        return QStringLiteral(
            "É uma ligação simbólica, e a exportação não grava através dela nem a substitui.");
    case Causa::Exportacao_Nao_Comum:
        return QStringLiteral("Não é um arquivo comum. A exportação só substitui um arquivo comum.");
    case Causa::Trava_Nao_Comum:
        return QStringLiteral("O arquivo de trava não é um arquivo comum.");
    case Causa::Sem_Travas_Arquivo:
        return QStringLiteral("O sistema de arquivos da agenda não oferece travas de arquivo, e "
                              "sem elas dois programas poderiam gravar a mesma página.");
    case Causa::Sem_Trava_Sistema:
        return QStringLiteral("Este sistema não oferece a trava que a agenda usa.");
    case Causa::Caminho_Longo:
        return QStringLiteral("o caminho do programa é longo demais");
    case Causa::Caminho_Nao_Absoluto:
        return QStringLiteral("o caminho do programa não é absoluto");
    case Causa::Nome_Nao_Utf8:
        return QStringLiteral("o nome da pasta não é UTF-8");
    case Causa::Pasta_Desconhecida:
        return QStringLiteral("o sistema não informou onde está o programa");
    case Causa::Pasta_Nao_Criada:
        return QStringLiteral("A pasta não pôde ser criada.");
    case Causa::Caminho_Sem_Menu:
        return QStringLiteral("O caminho tem um caractere que o menu não consegue abrir (%, tabulação ou "
                              "outro caractere de controle). Mova o Varnelo para uma pasta de nome comum.");
    case Causa::Recurso_Falta:
        return QStringLiteral("Ele falta ao programa.");
    case Causa::Pasta_Sem_Temporario:
        // The path is named first and cut to its folder afterwards, so an installed copy shows the
        // full folder. The text from Texto_Erro ends with its own full stop, which is why none
        // follows %2.
        return QStringLiteral(
            "A pasta %1 não deixa criar nela o arquivo temporário da gravação: %2 O arquivo "
            "ficou como estava; ele só é trocado inteiro, nunca escrito por cima.")
            .arg(Pasta_Do_Nome(nomeia(relativo)), Texto_Erro(erro));
    case Causa::Trava_Perdida:
        // Names the lock file, built from the store's folder, and not `relativo`, which is what
        // the failed operation was working on.
        return QStringLiteral("O arquivo de trava %1 foi removido ou trocado depois que o Varnelo abriu a "
                              "agenda, e outro programa pode ter mudado a página. Nada foi gravado; feche o "
                              "Varnelo e abra-o de novo.")
            .arg(nomeia(Pasta_Dados_Relativa() + u'\\' + Nome_Arquivo_Trava));
    case Causa::Agenda_Trocada:
        return QStringLiteral(
            "A pasta %1 não é mais a agenda que o Varnelo abriu: ela foi trocada ou movida. "
            "Nada foi gravado; feche o Varnelo e abra-o de novo.")
            .arg(nomeia(Pasta_Dados_Relativa()));
    case Causa::Nao_E_Agenda:
        return QStringLiteral("A pasta %1 não é uma agenda do Varnelo: ela não tem nenhuma página. Nada foi "
                              "gravado nela.")
            .arg(nomeia(Pasta_Dados_Relativa()));
    case Causa::Texto:
        return texto;
    case Causa::Sem_Chaveiro:
        return QStringLiteral(
            "Não há chaveiro da sessão disponível (Secret Service, como o gnome-keyring) "
            "para guardar a senha da sincronia: abra a sessão do chaveiro e tente de novo.");
    case Causa::Chaveiro_Trancado:
        return QStringLiteral(
            "O chaveiro da sessão está trancado: destranque-o (entrando de novo na sessão, "
            "ou no aplicativo de senhas do ambiente, como o Senhas e Chaves) e tente de novo.");
    case Causa::Senha_Ausente:
        return QStringLiteral("A senha da sincronia não está no chaveiro: configure com "
                              "--configurar-sincronia de novo.");
    case Causa::Chaveiro_Falhou:
        return QStringLiteral("O chaveiro falhou: %1.").arg(texto);
    }
    return texto;
}

QString Caminho_Para_Mensagem(const QString &relativo)
{
    // Only an installed copy's store paths are expanded; a portable copy's, and paths such as
    // "/tmp/a.vcf", come back as they were given.
    if (E_Copia_Instalada() && relativo.startsWith(QLatin1String("\\Dat")))
        return QDir::toNativeSeparators(Caminho_Completo(relativo));
    return relativo;
}

QString Falha::Mensagem(Nomeia_Caminho nomeia) const
{
    // Has to be tested before the general `pagina_gravada` case below, which would call a newly
    // created store a page.
    if (pagina_gravada && operacao == Operacao::Criar_Pasta)
        return QStringLiteral(
            "A agenda %1 foi criada, mas não foi possível confirmar que ela está no disco:\r\n%2")
            .arg(nomeia(relativo), Texto_Motivo(nomeia));
    // The new content is already in place and only its sync failed, so the text must not say that
    // the write failed.
    if (pagina_gravada)
        return QStringLiteral(
            "A página %1 foi gravada, mas não foi possível confirmar que ela está no disco:\r\n%2")
            .arg(nomeia(relativo), Texto_Motivo(nomeia));
    // The three texts go in through a single arg call, which replaces all the markers in one pass.
    // With chained calls, a file named "%1.vcf" would have its own "%1" replaced by the next text.
    return QStringLiteral("Não foi possível %1 %2:\r\n%3")
        .arg(Texto_Operacao(operacao), nomeia(relativo), Texto_Motivo(nomeia));
}

int Numero_Erro(const std::error_code &erro)
{
#ifdef Q_OS_UNIX
    // The system's codes are the errno values; not all of them have a generic condition.
    if (erro.category() == std::system_category())
        return erro.value();
#endif
    // Elsewhere the standard library maps the system's codes to the errno values.
    const std::error_condition condicao = erro.default_error_condition();
    // A code without a generic equivalent keeps its own category here, and its value is not an
    // errno number. Returning 0 makes callers fall back to the library's message instead of
    // looking up an unrelated error.
    if (condicao.category() == std::generic_category())
        return condicao.value();
    return 0;
}

// Each result is a whole sentence with its full stop, ready to stand alone or inside a longer
// message.
QString Texto_Erro(int erro)
{
    switch (erro) {
    case ENOSPC:
        return QStringLiteral("Não há espaço livre no disco.");
#ifdef EDQUOT
    // Guarded because not every platform defines this number.
    case EDQUOT:
        return QStringLiteral("A cota de disco do usuário acabou.");
#endif
    case EACCES:
    case EPERM:
        return QStringLiteral("Permissão negada.");
    case EROFS:
        return QStringLiteral("O disco só permite leitura.");
    case EEXIST:
        return QStringLiteral("O arquivo ou a pasta já existe.");
    case ENOENT:
        return QStringLiteral("O arquivo ou a pasta não foi encontrado.");
    case ENOTDIR:
        return QStringLiteral("Uma parte do caminho não é uma pasta.");
    case EISDIR:
        return QStringLiteral("Há uma pasta no lugar do arquivo.");
    case EFBIG:
        return QStringLiteral("O arquivo ficaria maior do que o sistema permite.");
    case EIO:
        return QStringLiteral("Erro de entrada e saída no disco.");
    case ENAMETOOLONG:
        return QStringLiteral("O nome do arquivo é longo demais.");
    case ELOOP:
        return QStringLiteral("Há ligações simbólicas demais no caminho.");
    case EMLINK:
        return QStringLiteral("Há ligações demais para o arquivo ou a pasta.");
    case EMFILE:
        return QStringLiteral("O programa já tem arquivos abertos demais.");
    case ENFILE:
        return QStringLiteral("O sistema já tem arquivos abertos demais.");
    case ENOEXEC:
        return QStringLiteral("O arquivo não é um programa que este sistema execute.");
    case ETXTBSY:
        return QStringLiteral("O arquivo é um programa em execução.");
    case ENOMEM:
        return QStringLiteral("Não há memória suficiente.");
    case EBUSY:
        return QStringLiteral("O arquivo ou a pasta está em uso.");
    case EAGAIN:
        return QStringLiteral("O recurso está ocupado no momento; tente de novo.");
    case EINTR:
        return QStringLiteral("A operação foi interrompida.");
    case EINVAL:
        return QStringLiteral("O sistema recusou a operação como inválida.");
    case EXDEV:
        return QStringLiteral("O arquivo e o destino estão em discos diferentes.");
    case ENOTEMPTY:
        return QStringLiteral("A pasta não está vazia.");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("O dispositivo não existe ou não está conectado.");
    case EBADF:
        return QStringLiteral("O arquivo não está aberto como a operação pede.");
    case EOVERFLOW:
        return QStringLiteral("O arquivo é grande demais para a operação.");
    case ESPIPE:
        return QStringLiteral("O arquivo não permite ir a outra posição.");
    case EPIPE:
        return QStringLiteral("O outro lado fechou a ligação.");
    // On Linux ENOTSUP has the same value as EOPNOTSUPP, as EWOULDBLOCK has that of EAGAIN; adding
    // either as a case would repeat a label and not compile.
    case ENOSYS:
    case EOPNOTSUPP:
        return QStringLiteral("O sistema não oferece esta operação.");
    case ESTALE:
        return QStringLiteral("O arquivo deixou de existir no servidor de arquivos.");
    case ETIMEDOUT:
        return QStringLiteral("O tempo de espera acabou.");
    case ECONNREFUSED:
        return QStringLiteral("A conexão foi recusada.");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QStringLiteral("Não há caminho de rede até o destino.");
    case ECONNRESET:
        return QStringLiteral("A conexão foi desfeita pelo outro lado.");
    default:
        break;
    }
    // Any other in our words too, with the number and the system's name for it to look up.
#ifdef __GLIBC__
    if (const char *nome = ::strerrorname_np(erro))
        return QStringLiteral("Erro do sistema %1 (%2).").arg(erro).arg(QLatin1String(nome));
#endif
    // Reached without glibc, or when glibc has no name for the number and returns null.
    return QStringLiteral("Erro do sistema %1.").arg(erro);
}

QString Texto_Erro(const std::error_code &erro)
{
    // Falls back as the Falha constructor does, so an error reads the same whether it is worded
    // here or through a Falha.
    if (const int numero = Numero_Erro(erro))
        return Texto_Erro(numero);
    return QString::fromLocal8Bit(erro.message());
}

// The locale is fixed, so the dots between thousands do not depend on the user's settings: 1234567
// gives "1.234.567".
QString Texto_Numero(qint64 numero)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(numero);
}

QString Conta(qsizetype numero, const QString &singular, const QString &plural)
{
    // Only exactly 1 takes the singular, so zero reads "0 importados". The digits are not grouped
    // here, unlike in Texto_Numero.
    return QStringLiteral("%1 %2").arg(numero).arg(numero == 1 ? singular : plural);
}
