// The upload helper's side of an upload: the command line and the credentials
// the program hands it for a request (its fields are the input's first nine
// NUL-separated parts), and the connector's answer (the tenth part: a status
// byte, then the body). The helper reads back exactly what the program meant,
// takes only safe servers, and answers with one event line the program reads.
#include "fuzz_support.h"

#include "dam/nexo_upload.h"
#include "upload_answer.h"
#include "upload_command.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QUrl>

namespace {

bool expected_safe(const QString& server)
{
    const QUrl url(server, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    const QString host = url.host().toLower();
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
           (host == QLatin1String("localhost") || QHostAddress(host).isLoopback());
}

void check_request(const nexo_upload::request& r)
{
    upload_command command;
    QString why;
    const QStringList args = nexo_upload::arguments_for(r);
    const QString name = r.name.isEmpty() ? QFileInfo(r.file_path).fileName() : r.name;
    const bool complete = !r.server.isEmpty() && !r.provider_id.isEmpty() && !r.file_path.isEmpty() &&
                          !name.isEmpty() && !(r.asset_id.isEmpty() && r.parent_id.isEmpty());
    const bool parsed = command.parse_arguments(args, why);
    BL_FUZZ_CHECK(parsed == complete, why + "\n" + args.join('\n'));
    if (parsed) {
        BL_FUZZ_CHECK(command.server == r.server && command.provider == r.provider_id &&
                          command.file == r.file_path && command.name == name,
                      args.join('\n'));
        BL_FUZZ_CHECK(r.asset_id.isEmpty() ? command.parent == r.parent_id && command.asset_id.isEmpty()
                                           : command.asset_id == r.asset_id && command.parent.isEmpty(),
                      args.join('\n'));
        // A server the helper takes gets the tokens: https, or plain http on this machine only.
        BL_FUZZ_CHECK(!command.server_refusal().isEmpty() || expected_safe(r.server), r.server);
    }
    // No credential is ever on the command line (unless it equals one of the request's own fields).
    const QStringList fields{r.server,    r.provider_id, r.file_path, name,
                             r.parent_id, r.asset_id,    command.type};
    for (qsizetype value = 2; value < args.size(); value += 2) {
        for (const QString& token : {r.nexo_token, r.provider_token})
            BL_FUZZ_CHECK(token.isEmpty() || args[value] != token || fields.contains(token), token);
    }
    const QByteArray credentials = nexo_upload::stdin_for(r);
    const bool read = command.parse_credentials(credentials, why);
    BL_FUZZ_CHECK(read == (!r.nexo_token.isEmpty() && !r.provider_token.isEmpty()), why);
    if (read)
        BL_FUZZ_CHECK(command.nexo_token == r.nexo_token && command.provider_token == r.provider_token &&
                          command.session_id == r.session_id,
                      QStringLiteral("the credentials"));
}

void check_answer(const QByteArray& reply)
{
    static const int statuses[] = {0, 200, 201, 204, 400, 401, 403, 404, 405, 409, 413, 500, 501, 503};
    const int status =
        reply.isEmpty() ? 0 : statuses[std::uint8_t(reply[0]) % (sizeof statuses / sizeof *statuses)];
    const upload_answer answer = upload_answer_for(
        status, status == 0 ? QStringLiteral("Connection refused") : QString(), reply.mid(1));
    BL_FUZZ_CHECK(answer.exit_code == 0 || answer.exit_code == 1 || answer.exit_code == 3 ||
                      answer.exit_code == 4,
                  QString::number(answer.exit_code));
    const QByteArray line = QJsonDocument(answer.event).toJson(QJsonDocument::Compact);
    BL_FUZZ_CHECK(!line.contains('\n'), QString::fromUtf8(line));
    BL_FUZZ_CHECK((answer.exit_code == 0) ==
                      (answer.event.value("type").toString() == QLatin1String("result")),
                  QString::fromUtf8(line));
    // The program reads the line as one event and logs nothing in its place.
    nexo_upload upload;
    int lines = 0;
    QObject::connect(&upload, &nexo_upload::log_line, &upload, [&lines](const QString&) { ++lines; });
    upload.take_output(line + '\n');
    BL_FUZZ_CHECK(lines <= 1, QString::fromUtf8(line));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    const QList<QByteArray> parts = bl::fuzz::bytes_of(data, size).split('\0');
    const auto part = [&parts](int i) { return QString::fromUtf8(parts.value(i)); };
    nexo_upload::request r;
    r.file_path = part(0);
    r.server = part(1);
    r.provider_id = part(2);
    r.parent_id = part(3);
    r.name = part(4);
    r.asset_id = part(5);
    r.nexo_token = part(6);
    r.provider_token = part(7);
    r.session_id = part(8);
    check_request(r);
    check_answer(parts.value(9));
    return 0;
}
