#include "sincronia.h"

#include "agenda_local.h"
#include "carddav.h"
#include "cartao.h"
#include "chaveiro.h"
#include "estado.h"
#include "historico.h"
#include "historico_linha.h"
#include "historico_sincronia.h"
#include "mensagens.h"
#include "reconciliacao.h"
#include "rodada.h"
#include "terminal.h"
#include "trava.h"

#include <QDateTime>
#include <QSet>
#include <QSslCertificate>
#include <QTextStream>
#include <QUuid>

namespace
{

constexpr int Rodadas_Maximas = 3;

// What a failed round had already written on the server, which the next sync takes up.
QString Ja_Feito(qsizetype feitos, qsizetype envios)
{
    if (feitos == 0)
        return {};
    return QStringLiteral(" (no servidor, %1 de %2 já %3)")
        .arg(feitos)
        .arg(Conta(envios, QStringLiteral("mudança"), QStringLiteral("mudanças")),
            feitos == 1 ? QStringLiteral("foi feita") : QStringLiteral("foram feitas"));
}

// A report line: our words, and the names in it shortened and escaped as the import's are.
QString Formata_Nota(const Nota &nota)
{
    QString linha;
    const QString &modelo = nota.modelo;
    for (qsizetype i = 0; i < modelo.size(); ++i) {
        if (modelo[i] == u'%' && i + 1 < modelo.size() && modelo[i + 1].isDigit()) {
            const int n = modelo[i + 1].digitValue();
            linha += Resume_Para_Terminal(nota.nomes.value(n - 1));
            ++i;
        } else {
            linha += modelo[i];
        }
    }
    return linha;
}

QString Toma_Agenda_Texto()
{
    bool ocupada = false;
    if (const Resultado falha = Toma_Agenda(ocupada))
        return Mensagem_Terminal(*falha);
    if (ocupada)
        return Mensagem_Agenda_Aberta() + QStringLiteral(" Feche a agenda e tente de novo: nada foi mudado.");
    return {};
}

// A failed round in the user's words.
QString Descreve_Fim(const Fim_Rodada &fim)
{
    using M = Fim_Rodada::Motivo;
    const QString detalhe = Para_Terminal(fim.detalhe);
    switch (fim.motivo) {
    case M::Pagina_Sem_Chaves:
        return QStringLiteral("O arquivo %1 não tem nenhuma das entradas da página (está vazio ou "
                              "não é uma página): nada foi mudado. Restaure o arquivo, ou grave a "
                              "página pelo Varnelo se os contatos dela foram mesmo apagados.")
            .arg(detalhe);
    case M::Mudancas:
        return QStringLiteral("Não foi possível ler as mudanças do servidor: %1. Nada foi mudado.")
            .arg(detalhe);
    case M::Ctag:
        return QStringLiteral("Não foi possível ler o catálogo: %1. Nada foi mudado.").arg(detalhe);
    case M::Listagem:
        return QStringLiteral("Não foi possível listar o catálogo: %1. Nada foi mudado.").arg(detalhe);
    case M::Servidor_Vazio:
        return QStringLiteral(
            "O servidor não lista nenhum cartão, mas a última sincronia deixou %1 lá: nada foi "
            "apagado aqui. Se o catálogo foi mesmo esvaziado, apague os contatos na agenda ou "
            "configure a sincronia de novo.")
            .arg(fim.registros);
    case M::Cartoes:
        return QStringLiteral("Não foi possível ler os cartões: %1. Nada foi mudado.").arg(detalhe);
    case M::Nada_Entregue:
        return QStringLiteral("O servidor não entregou nenhum cartão: nada foi apagado aqui.");
    case M::Escrita: {
        QString texto = QStringLiteral(
            "A sincronia parou: %1. Nada foi mudado na agenda%2; a próxima sincronia continua daqui.")
                            .arg(detalhe, Ja_Feito(fim.feitos, fim.envios));
        if (fim.falha)
            texto += u'\n' + Mensagem_Terminal(*fim.falha);
        return texto;
    }
    case M::Arquivo:
        return fim.falha ? Mensagem_Terminal(*fim.falha) : QString();
    case M::Nenhum:
        break;
    }
    return {};
}

} // namespace

namespace
{

// One sync; `registra` says whether it is one to keep in the record (a sync was configured and
// tried). With `se_livre`, a store held by a window (or any other program) and a sync not
// configured are no failure: the automatic sync then does nothing and says nothing.
int Sincroniza_Uma_Vez(
    bool se_livre, QTextStream &saida, QTextStream &erros, Relatorio &relatorio, bool &registra)
{
    QString erro;
    const std::optional<Configuracao> configuracao = Le_Configuracao(erro);
    if (!configuracao)
        return Avisa_Falha(erros, erro);
    if (configuracao->livro.isEmpty())
        return se_livre
            ? 0
            : Avisa_Falha(erros,
                QStringLiteral("A sincronia não está configurada: use --configurar-sincronia URL USUARIO."));
    if (se_livre) {
        bool ocupada = false;
        if (const Resultado falha = Toma_Agenda(ocupada); !falha && ocupada)
            return 0;
    }
    registra = true;
    QString senha;
    Resultado sem_senha = Le_Senha(Chave_Senha(*configuracao), senha);
    // A configuration of an earlier version keeps its password under its old key; it moves to
    // this store's own key, and the old item stays for any other store that still reads it.
    if (sem_senha && sem_senha->causa == Falha::Causa::Senha_Ausente
        && !Le_Senha(Chave_Senha_Sem_Agenda(*configuracao), senha)) {
        sem_senha = std::nullopt;
        (void)Grava_Senha(Chave_Senha(*configuracao), senha);
    }
    if (sem_senha)
        return Avisa_Falha(erros, Mensagem_Sincronia(*sem_senha));
    erro = Toma_Agenda_Texto();
    if (!erro.isEmpty())
        return Avisa_Falha(erros, erro);
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
    Marca_Sincronia();
    QString aviso;
    Estado estado;
    if (const Resultado falha = Le_Estado(configuracao->livro, estado, aviso))
        return Avisa_Falha(erros, Mensagem_Terminal(*falha));

    // Only a certificate to trust brings in the TLS library before a request needs it.
    Cliente_Http http(configuracao->usuario, senha,
        configuracao->certificado.isEmpty()
            ? QList<QSslCertificate>()
            : QSslCertificate::fromData(configuracao->certificado, QSsl::Pem));
    Cliente_Carddav dav(http, QUrl(configuracao->livro));
    Lado_Armazenamento local;
    if (!aviso.isEmpty())
        relatorio.Anota({ Nota::Tipo::Aviso, {}, aviso, {} });
    Fim_Rodada fim;
    fim.tipo = Fim_Rodada::Tipo::De_Novo;
    for (int rodada = 0; rodada < Rodadas_Maximas && fim.tipo == Fim_Rodada::Tipo::De_Novo; ++rodada)
        fim = Faz_Rodada(
            dav, local, estado, relatorio, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
    int status = 0;
    if (fim.tipo == Fim_Rodada::Tipo::Falhou)
        status = Avisa_Falha(erros, Descreve_Fim(fim));

    // Each line names what a server sent: one line each, whatever the name holds.
    for (const Nota &nota : relatorio.notas)
        saida << Formata_Nota(nota) << '\n';
    for (const Relatorio::Limpo &limpo : relatorio.limpos)
        saida << Resume_Para_Terminal(limpo.nome_lido) << QStringLiteral(": ")
              << Descreve_Retirados(limpo.retirados, Resume_Para_Terminal(limpo.nome),
                     limpo.telefone != limpo.telefone_lido ? Resume_Para_Terminal(limpo.telefone) : QString())
              << '\n';
    if (fim.tipo == Fim_Rodada::Tipo::De_Novo)
        saida << QStringLiteral("O servidor mudou cartões durante a sincronia: sincronize de novo.") << '\n';
    const QString resumo = QStringList {
        Conta(relatorio.recebidos, QStringLiteral("recebido"), QStringLiteral("recebidos")),
        Conta(relatorio.enviados, QStringLiteral("enviado"), QStringLiteral("enviados")),
        Conta(relatorio.apagados_aqui, QStringLiteral("apagado aqui"), QStringLiteral("apagados aqui")),
        Conta(relatorio.apagados_no_servidor, QStringLiteral("apagado no servidor"),
            QStringLiteral("apagados no servidor")),
        Conta(relatorio.Conta(Nota::Tipo::Conflito), QStringLiteral("conflito"), QStringLiteral("conflitos")),
        Conta(relatorio.Conta(Nota::Tipo::Nao_Colocado), QStringLiteral("não colocado"),
            QStringLiteral("não colocados")),
    }.join(QStringLiteral(", "));
    // A failure's message stands alone; only rounds that were applied before it are told.
    if (status == 0)
        saida << resumo << '\n';
    else if (relatorio.rodadas_aplicadas > 0)
        saida << QStringLiteral("Antes da falha, a sincronia já tinha aplicado: %1.").arg(resumo) << '\n';
    if (const QString desfazer = Linha_Para_Desfazer(inicio); !desfazer.isEmpty())
        saida << desfazer << '\n';
    saida.flush();
    return status;
}

// The record is read, added to and replaced whole: only the store's holder writes it, or two
// syncs at once could each keep a list without the other's report. A sync that failed before
// it took the store takes it now; one that found it held leaves the record to the holder.
bool Segura_Para_Registrar()
{
    Trava trava = Trava::Ocupada;
    if (!Segura_Dados() && Trava_Dados(trava))
        return false;
    return Segura_Dados();
}

} // namespace

int Sincroniza(const QStringList &valores, QTextStream &saida, QTextStream &erros)
{
    // What the terminal is told is also what the record keeps.
    QString texto_saida, texto_erros;
    QTextStream para_saida(&texto_saida), para_erros(&texto_erros);
    Relatorio relatorio;
    bool registra = false;
    const int status
        = Sincroniza_Uma_Vez(!valores.value(1).isEmpty(), para_saida, para_erros, relatorio, registra);
    para_saida.flush();
    para_erros.flush();
    saida << texto_saida;
    saida.flush();
    erros << texto_erros;
    erros.flush();
    if (registra) {
        Relatorio_Sincronia registro;
        registro.quando = QDateTime::currentDateTimeUtc();
        registro.status = status;
        registro.recebidos = relatorio.recebidos;
        registro.enviados = relatorio.enviados;
        registro.apagados_aqui = relatorio.apagados_aqui;
        registro.apagados_no_servidor = relatorio.apagados_no_servidor;
        registro.conflitos = relatorio.Conta(Nota::Tipo::Conflito);
        registro.nao_colocados = relatorio.Conta(Nota::Tipo::Nao_Colocado);
        registro.linhas = (texto_erros + texto_saida).split(u'\n', Qt::SkipEmptyParts);
        // The record is a history: failing to keep it does not undo or fail the sync.
        if (Segura_Para_Registrar())
            (void)Registra_Relatorio(registro);
    }
    return status;
}
