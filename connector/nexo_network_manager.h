#pragma once

#include <QNetworkAccessManager>

namespace vel::nexo {

// The connector's access manager. Qt's HTTP stack sends a request again by
// itself when the server closes the connection before answering; for edits
// (PATCH, DELETE) that could rename or delete twice. Their body goes out through
// a device that cannot be rewound, so Qt ends such a reply with an error instead.
class network_manager : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit network_manager(QObject* parent = nullptr);

    // Whether a reply ended because an edit could not be sent again.
    static bool is_unrepeated_edit(const QNetworkReply* reply);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoing_data) override;
};

} // namespace vel::nexo
