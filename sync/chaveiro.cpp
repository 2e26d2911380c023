#include "chaveiro.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace
{

const QString Servico = QStringLiteral("Varnelo");

void Espera(QKeychain::Job &tarefa)
{
    // A job deletes itself when finished unless told otherwise; the callers keep theirs on the
    // stack and read its error and text after this returns.
    tarefa.setAutoDelete(false);
    tarefa.setInsecureFallback(false);
    QEventLoop laco;
    QObject::connect(&tarefa, &QKeychain::Job::finished, &laco, &QEventLoop::quit);
    tarefa.start();
    laco.exec();
}

// Without a session bus, or with no Secret Service on it, QtKeychain says only what its D-Bus
// call met ("Could not connect: ..."), which tells the user nothing.
bool Ha_Chaveiro()
{
    const QDBusConnection barramento = QDBusConnection::sessionBus();
    return barramento.isConnected() && barramento.interface()
        && barramento.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

// The default collection, where QtKeychain keeps the item, as the Secret Service tells it;
// a keyring that cannot be asked is not taken for a locked one.
bool Chaveiro_Trancado()
{
    if (!Ha_Chaveiro())
        return false;
    // A plain call, not a QDBusInterface: that one introspects the object first, and Qt keeps
    // the parsed description, which it loses (LeakSanitizer finds it) once a QtKeychain job has
    // used the connection.
    QDBusMessage pergunta = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    pergunta << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage resposta = QDBusConnection::sessionBus().call(pergunta);
    if (resposta.type() != QDBusMessage::ReplyMessage || resposta.arguments().isEmpty())
        return false;
    return resposta.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

Falha Descreve(Falha::Operacao operacao, const QString &chave, const QKeychain::Job &tarefa)
{
    using C = Falha::Causa;
    // A locked keyring hides its items: QtKeychain then finds none.
    if (Chaveiro_Trancado())
        return Falha(operacao, chave, C::Chaveiro_Trancado);
    switch (tarefa.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Falha(operacao, chave, C::Sem_Chaveiro);
    case QKeychain::EntryNotFound:
        return Falha(operacao, chave, C::Senha_Ausente);
    default:
        if (!Ha_Chaveiro())
            return Falha(operacao, chave, C::Sem_Chaveiro);
        Falha falha(operacao, chave, C::Chaveiro_Falhou);
        falha.texto = tarefa.errorString();
        return falha;
    }
}

} // namespace

Resultado Grava_Senha(const QString &chave, const QString &senha)
{
    QKeychain::WritePasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    tarefa.setTextData(senha);
    Espera(tarefa);
    if (tarefa.error() != QKeychain::NoError)
        return Descreve(Falha::Operacao::Guardar_Senha, chave, tarefa);
    return std::nullopt;
}

Resultado Le_Senha(const QString &chave, QString &senha)
{
    QKeychain::ReadPasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    Espera(tarefa);
    if (tarefa.error() != QKeychain::NoError)
        return Descreve(Falha::Operacao::Ler_Senha, chave, tarefa);
    senha = tarefa.textData();
    return std::nullopt;
}

Resultado Apaga_Senha(const QString &chave)
{
    // A locked keyring deletes nothing and says all is well.
    if (Chaveiro_Trancado())
        return Falha(Falha::Operacao::Apagar_Senha, chave, Falha::Causa::Chaveiro_Trancado);
    QKeychain::DeletePasswordJob tarefa(Servico);
    tarefa.setKey(chave);
    Espera(tarefa);
    if (tarefa.error() == QKeychain::NoError)
        return std::nullopt;
    Falha falha = Descreve(Falha::Operacao::Apagar_Senha, chave, tarefa);
    if (falha.causa == Falha::Causa::Senha_Ausente)
        return std::nullopt;
    return falha;
}
