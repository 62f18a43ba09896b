#pragma once
// The mailbox: messages that the operators define in the remote configuration. "MAIL_ID_LIST"
// names the mails in force (ids separated by ','); each mail is a JSON record under "MAIL_ID_"
// followed by its id. A mail sent in the future waits until its send time; a mail may expire some
// hours after sending. A received mail's id is kept in the cloud-saved list
// "CLOUD_RECEIVED_MAIL_LIST", so it is offered once per player on every device; hidden mails are
// received without being shown.
//
//   FirebaseMailBox        builds the current mails and releases waiting ones when they are due
//   FirebaseCloudMailBox   the player's list (current mails not yet received) and receiving
// The mailbox's popup, rows and badge are in services/UIMailBox.h.
//
// Receiving is refused until the player's data has been loaded and for a mail whose id is in the
// received list already, so an attachment is never handed out twice. Main thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/CloudValue.h"
#include "data/DateTimeExtensions.h"
#include "engine/DateTime.h"
#include "framework/CachedMonoBehaviour.h"
#include "framework/EventEx.h"

namespace Tamri {

enum class MAIL_TYPE : int { NORMAL = 0, HIDDEN = 1 };

class IAttachment {
public:
    virtual ~IAttachment() = default;
    virtual std::string key() const = 0;
    virtual std::string value() const = 0;
};

class IMailData {
public:
    virtual ~IMailData() = default;
    virtual int32_t ID() const = 0;
    virtual MAIL_TYPE type() const = 0;
    virtual std::string title() const = 0;
    virtual std::string body() const = 0;
    virtual engine::DateTime sendTime() const = 0;
    virtual engine::DateTime expireTime() const = 0;
    virtual int32_t expireHours() const = 0;
    // None when the mail has no attachment list.
    virtual std::optional<std::vector<const IAttachment*>> attachments() const = 0;
};

class FirebaseMailData : public IMailData {
public:
    struct AttachmentData : IAttachment {
        std::string m_szKey;
        std::string m_szValue;
        std::string key() const override { return m_szKey; }
        std::string value() const override { return m_szValue; }
    };

    int32_t m_iID = 0;
    MAIL_TYPE m_eType = MAIL_TYPE::NORMAL;
    std::string m_szTitle;
    std::string m_szBody;
    std::string m_szTargetUserID; // carried, never read
    DateTimeExtensions::JsonData m_dateSendMail{DateTimeExtensions::JsonData::MaxValue};
    int32_t m_iExpireHours = 0;
    std::optional<std::vector<AttachmentData>> m_lstAttachments;

    int32_t ID() const override { return m_iID; }
    MAIL_TYPE type() const override { return m_eType; }
    // The text for the current language ({"kor", "eng"} objects; a plain text as it is).
    std::string title() const override;
    std::string body() const override;
    engine::DateTime sendTime() const override { return m_dateSendMail; }
    engine::DateTime expireTime() const override;
    int32_t expireHours() const override { return m_iExpireHours; }
    std::optional<std::vector<const IAttachment*>> attachments() const override;

    bool IsExpired(const engine::DateTime& now) const { return now > expireTime(); }
    bool IsReserved(const engine::DateTime& now) const { return sendTime() > now; }
};

void from_json(const nlohmann::json& j, FirebaseMailData::AttachmentData& a);
void from_json(const nlohmann::json& j, FirebaseMailData& m);

using MailPtr = std::shared_ptr<FirebaseMailData>;
using MailList = std::vector<MailPtr>;

class FirebaseMailBox : public CachedMonoBehaviour {
public:
    static constexpr const char* KEY_MAIL_ID_PREFIX = "MAIL_ID_";
    static constexpr const char* KEY_MAIL_ID_LIST = "MAIL_ID_LIST";
    static constexpr char DELIMETER_MAIL_ID_LIST[] = {','};

    // The current mails after a rebuild or a release; none means nothing new.
    static inline EventEx::Type<std::shared_ptr<const MailList>> onFirebaseMailList;

    bool m_refreshMailOnStart = true;
    float m_fAutoRefreshInterval = 600.f;

    static const std::map<int32_t, MailPtr>& mailData() { return s_lstMails; }
    // Latest send time first; equal send times in ascending id order.
    static std::shared_ptr<const MailList> sortedMailData();
    static bool isInitialized() { return s_bInitialized; }

    static void RefreshMailBox();
    static MailPtr GetMailData(int32_t id);

    static void ResetStatics();

protected:
    void OnDestroyed() override;
    void OnStart() override;
    void OnUpdate() override;

    static void OnConfigFetched(bool success);
    static inline std::map<int32_t, MailPtr> s_lstMails;
    static inline std::deque<MailPtr> s_queueReservedMail;
    // Nothing records a refresh time, so the automatic refresh stays off.
    static inline float s_fLastRefreshTime = 0.f;
    static inline bool s_bInitialized = false;

private:
    void OnConfigInitialized(bool initialized);
};

class FirebaseCloudMailBox : public FirebaseMailBox {
public:
    static inline EventEx::Type<MailList> onUserMailList;
    static inline EventEx::Type<MailPtr> onReceivedMail;
    static inline EventEx::Type<const IAttachment*> s_recvAttachment;

    static CloudData<std::vector<int32_t>>& s_mailSaves();
    // The received ids; an empty list becomes the value when it holds none.
    static std::vector<int32_t>& mailSaves();
    static const MailList& userMails() { return s_cloudMailList; }

    static void RequestRecvMail(int32_t id);
    static void RequestRecvMail(const MailPtr& mail);
    static void SaveMails();

    static void ResetStatics();

protected:
    void OnDestroyed() override;
    void OnStart() override;
    void OnUpdate() override;
    virtual void ProcessAttachment(const IAttachment* attachment);
    void OnCreate() override;

private:
    void OnLoadComplete();
    static void OnUserMailList(std::shared_ptr<const MailList> mails);
    static bool IsReceived(int32_t id);
    // Hands out the attachments and records the id; false when it may not be received.
    static bool Receive(const MailPtr& mail);

    static inline MailList s_cloudMailList;
};

} // namespace Tamri
