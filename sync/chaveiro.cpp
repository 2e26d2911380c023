#include "chaveiro.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace
{

const QString Servico = QStringLiteral("Varnelo");

void Espera(QKeychain::Job &tarefa)
{
    tarefa.setAutoDelete(false);
    tarefa.setInsecureFallback(false);
    QEventLoop laco;
    QObject::connect(&tarefa, &QKeychain::Job::finished, &laco, &QEventLoop::quit);
    tarefa.start();
    laco.exec();
}

QString Descreve(const QKeychain::Job &tarefa)
{
    switch (tarefa.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("Não há chaveiro da sessão disponível (Secret Service, como o gnome-keyring) "
                              "para guardar a senha: abra a sessão do chaveiro e tente de novo (%1).")
            .arg(tarefa.errorString());
    case QKeychain::EntryNotFound:
        return QStringLiteral("A senha da sincronia não está no chaveiro: configure com "
                              "--configurar-sincronia de novo.");
    default:
        return QStringLiteral("O chaveiro falhou: %1.").arg(tarefa.errorString());
    }
}

} // namespace

bool Grava_Senha(const QString &chave, const QString &senha, QString &erro)
{
    QKeychain::WritePasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    tarefa.setTextData(senha);
    Espera(tarefa);
    if (tarefa.error() != QKeychain::NoError) {
        erro = Descreve(tarefa);
        return false;
    }
    return true;
}

std::optional<QString> Le_Senha(const QString &chave, QString &erro)
{
    QKeychain::ReadPasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    Espera(tarefa);
    if (tarefa.error() != QKeychain::NoError) {
        erro = Descreve(tarefa);
        return std::nullopt;
    }
    return tarefa.textData();
}

void Apaga_Senha(const QString &chave)
{
    QKeychain::DeletePasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    Espera(tarefa);
}
