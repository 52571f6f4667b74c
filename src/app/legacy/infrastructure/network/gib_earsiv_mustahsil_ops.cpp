// Producer receipts and the draft list: the same transport and answer rules as the invoices.
#include <QDebug>

#include "domain/repositories/base_repository.h"
#include "infrastructure/network/gib_earsiv_client.h"
#include "infrastructure/network/gib_earsiv_payloads.h"
#include "platform/uuid.h"

namespace korvala {

QCoro::Task<QString> GibEArsivClient::createDraftMustahsil(GibMustahsilDraftRequest request, QString token) {
    const Timestamp now = clock_.now();
    // The id is settled before the command runs, so the draft carries it and it can still be
    // returned when the answer names none. A given ETTN goes out unchanged; a generated one is
    // lower-cased.
    const QString ettn = request.ettn ? *request.ettn : uuidV4().toLower();
    const Json answer = co_await runCommand(
        QStringLiteral("EARSIV_PORTAL_MUSTAHSIL_OLUSTUR"), QStringLiteral("RG_MUSTAHSIL"), std::move(token),
        gib_earsiv::mustahsilDraftObject(request, ettn, now), QStringLiteral("e-Müstahsil oluşturulamadı (HTTP "));
    const QString text = gib_earsiv::dataText(answer);
    // Getting past runCommand is not enough: the text under data must also say that the receipt
    // was created. "oluşturulamadı" contains a created stem but is refused for its ending.
    if (!gib_earsiv::readsAsCreated(text)) {
        throw GibInvoiceException(QStringLiteral("GİB e-Müstahsil Taslak Yanıtı: ") + text);
    }
    QString created = ettn;
    std::optional<QString> answered;
    const Json* data = map_read::present(answer, "data");
    const Json* metadata = map_read::present(answer, "metadata");
    // A uuid key in data wins over one in metadata, even if its value is blank; the check below
    // then keeps the id sent with the draft.
    if (data && data->is_object() && data->contains("uuid")) {
        answered = map_read::text(*data, "uuid");
    } else if (metadata && metadata->is_object() && metadata->contains("uuid")) {
        answered = map_read::text(*metadata, "uuid");
    }
    if (answered && !answered->trimmed().isEmpty()) created = answered->trimmed();
    qDebug().noquote() << "[GibEArsivClient] e-Müstahsil Taslağı Oluşturuldu: " + created;
    co_return created;
}

QCoro::Task<std::optional<Json>> GibEArsivClient::fetchDraftSummary(std::optional<Timestamp> around, QString token,
                                                                    QString ettn) {
    const Json argument = gib_earsiv::draftListArgument(around.value_or(clock_.now()));
    // sendCommand hands back the raw status and body, so the outcome is decided here: a status
    // other than 200 means no row, while a 200 whose body does not parse throws.
    const Reply reply = co_await sendCommand(QStringLiteral("EARSIV_PORTAL_TASLAKLARI_GETIR"),
                                             QStringLiteral("RG_BASITTASLAKLAR"), std::move(token), dumpJson(argument));
    if (reply.status != 200) co_return std::nullopt;
    const std::optional<Json> answer = tryParseJson(reply.body);
    if (!answer) {
        throw ArgumentError(AppErrorCode::unknown, QStringLiteral("invalid_json"),
                            QStringLiteral("GİB portalının yanıtı okunamadı."));
    }
    co_return gib_earsiv::findDraftRow(*answer, ettn);
}

}  // namespace korvala
