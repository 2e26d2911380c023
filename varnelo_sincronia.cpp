#include "automatica.h"
#include "configuracao.h"
#include "falha.h"
#include "historico_sincronia.h"
#include "linha_comando.h"
#include "nome_arquivo.h"
#include "pastas.h"
#include "sincronia.h"
#include "terminal.h"
#include "trava.h"

#include <QTextStream>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{

QByteArray Caminho_Real(const QByteArray &caminho)
{
    char real[PATH_MAX];
    return ::realpath(caminho.constData(), real) ? QByteArray(real) : QByteArray();
}

// The store is the one of the varnelo that started this helper, which says where it is (by
// exec, or as the window's child); run on its own, the one of the varnelo beside the helper's
// real file. Never the folder of a link to the helper: a packager's bin/varnelo-sincronia
// that points into libexec is not a portable copy in libexec.
QByteArray Programa_Chamador(QString &erro)
{
    const QByteArray dito = qgetenv("VARNELO_PROGRAMA");
    qunsetenv("VARNELO_PROGRAMA");
    if (!dito.isEmpty()) {
        const QByteArray real = Caminho_Real(dito);
        if (dito.startsWith('/') && !real.isEmpty())
            return real;
    }
    const QByteArray proprio = Caminho_Real("/proc/self/exe");
    const QByteArray pasta = proprio.left(proprio.lastIndexOf('/') + 1);
    QByteArray real = Caminho_Real(pasta + "varnelo");
    // The installed layout keeps the helper in the prefix's libexec/varnelo, its varnelo in bin.
    if (real.isEmpty() && pasta.endsWith("/libexec/varnelo/"))
        real = Caminho_Real(pasta.chopped(int(sizeof("libexec/varnelo/")) - 1) + "bin/varnelo");
    if (proprio.isEmpty() || real.isEmpty() || ::access(real.constData(), X_OK) != 0) {
        erro = QStringLiteral("não há um varnelo ao lado de %1, e é dele a agenda que esta "
                              "sincronia usa. Rode a sincronia pelo varnelo (varnelo --sincronizar).")
                   .arg(Para_Terminal(Nome_De_Bytes(proprio)));
        return {};
    }
    return real;
}

} // namespace

// The sync's options, which varnelo hands over by exec: the network and keyring libraries
// load only here.
int main(int argc, char *argv[])
{
    static const Acoes_Sincronia acoes { Configura_Sincronia, Sincroniza, Remove_Sincronia, Mostra_Relatorios,
        Ativa_Sincronia_Automatica, Desativa_Sincronia_Automatica_Pedida };
    QString erro;
    const QByteArray programa = Programa_Chamador(erro);
    const QByteArray trava = qgetenv("VARNELO_TRAVA");
    qunsetenv("VARNELO_TRAVA");
    if (programa.isEmpty() || Localiza_Pasta_Programa_De(programa)) {
        QTextStream erros(stderr);
        Escreve_Mensagem(
            erros, erro.isEmpty() ? QStringLiteral("a pasta do programa não foi encontrada.") : erro);
        return 1;
    }
    // The window that started this sync holds the store and lends its hold: one lock, one writer.
    if (!trava.isEmpty()) {
        bool numero = false;
        const int fd = trava.toInt(&numero);
        if (!numero || !Herda_Trava(fd)) {
            QTextStream erros(stderr);
            Escreve_Mensagem(erros, QStringLiteral("a trava passada pela janela não é a desta agenda."));
            return 1;
        }
    }
    return Executa(argc, argv, nullptr, &acoes);
}
