/*
 * Routes PATCH and DELETE requests through a body device that can be read only once, and passes
 * other requests to Qt unchanged. createRequest picks the edits with edit_verb and marks their
 * replies with a property, by which is_unrepeated_edit later recognises them.
 */
#include "nexo_network_manager.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vel::nexo {

namespace {

// Reads its bytes once; reset() fails, so the body cannot be sent a second time.
class one_shot_device : public QIODevice {
public:
    one_shot_device(QByteArray bytes, QObject* parent) : QIODevice(parent), data(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 size() const override { return data.size(); }
    // The base class adds bytes it has buffered from readData but not yet handed to the reader.
    qint64 bytesAvailable() const override { return data.size() - offset + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return offset >= data.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        // With 10 bytes, offset 8 and max 16 this gives 2; at the end it gives 0.
        const qint64 n = qMin(max, data.size() - offset);
        memcpy(out, data.constData() + offset, size_t(n));
        offset += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data;
    qint64 offset = 0;
};

// Returns the verb of an edit, or an empty array for a request that needs no special handling.
QByteArray edit_verb(QNetworkAccessManager::Operation op, const QNetworkRequest& request)
{
    if (op == QNetworkAccessManager::DeleteOperation)
        return "DELETE";
    if (op != QNetworkAccessManager::CustomOperation)
        return {};
    const QByteArray verb = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray().toUpper();
    return verb == "PATCH" || verb == "DELETE" ? verb : QByteArray();
}

const char* const edit_property = "nexo_edit";

} // namespace

network_manager::network_manager(QObject* parent) : QNetworkAccessManager(parent) {}

bool network_manager::is_unrepeated_edit(const QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::ContentReSendError && reply->property(edit_property).toBool();
}

QNetworkReply* network_manager::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoing_data)
{
    const QByteArray verb = edit_verb(op, request);
    if (verb.isEmpty())
        return QNetworkAccessManager::createRequest(op, request, outgoing_data);
    QByteArray body;
    // Without outgoing data the body is empty, but the edit still gets a device and so is not
    // repeated either.
    if (outgoing_data)
        body = outgoing_data->readAll();
    QNetworkRequest once = request;
    // DELETE also goes out as a custom operation, which takes its verb from this attribute.
    once.setAttribute(QNetworkRequest::CustomVerbAttribute, verb);
    // Otherwise Qt would buffer the sequential body and could send it again from there.
    // Unbuffered, it needs the length set below.
    once.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    once.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new one_shot_device(body, nullptr);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(CustomOperation, once, device);
    // The reply exists only now; as its child the device lives as long as it does.
    device->setParent(reply);
    reply->setProperty(edit_property, true);
    return reply;
}

} // namespace vel::nexo
