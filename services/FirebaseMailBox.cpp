/*
 * Builds a mailbox from records in the remote configuration and derives the player's own list from
 * it. FirebaseMailBox turns the configured ids into current mails and a queue of future ones,
 * releases the queued ones as their time comes and announces the sorted result.
 * FirebaseCloudMailBox listens to that announcement, leaves out mails whose ids are in the
 * cloud-saved received list, and hands out attachments when a mail is received. The lists are
 * static and shared by both classes. The player's list is built only after the cloud data has
 * loaded, because the received ids are unknown before that.
 */
#include "services/FirebaseMailBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "data/CloudManager.h"
#include "data/StringLocalizer.h"
#include "data/TimeFormat.h"
#include "engine/Time.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"
#include "framework/TimeManager.h"
#include "services/FirebaseConfig.h"
#include "services/FirebaseRecord.h"
#include "services/ServiceUtil.h"

namespace Tamri {

namespace {
// Only the derived reset is registered here, because it calls FirebaseMailBox::ResetStatics
// itself.
const StaticReset kResetFirebaseCloudMailBox("FirebaseCloudMailBox", &FirebaseCloudMailBox::ResetStatics,
                                             StaticReset::Stage::Services);
} // namespace

namespace {

// Gives no value instead of 0 on bad input, so the caller can tell the two apart. "12 " gives 12;
// "12a" and empty text give nothing, and so does "3000000000", which fits a long long but not an
// int32_t.
std::optional<int32_t> ParseId(const std::string& text) {
    try {
        size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (text.find_first_not_of(" \t\r\n", used) != std::string::npos) return std::nullopt;
        if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
        return static_cast<int32_t>(v);
    } catch (...) {
        return std::nullopt;
    }
}

// Asked for on each call, so title() and body() follow a change of language without the mails
// being rebuilt.
int32_t CurrentLanguage() { return static_cast<int32_t>(StringLocalizer::currentLanguage()); }

} // namespace

// ---------------------------------------------------------------- record

std::string FirebaseMailData::title() const { return TextLanguage::GetText(CurrentLanguage(), m_szTitle); }
std::string FirebaseMailData::body() const { return TextLanguage::GetText(CurrentLanguage(), m_szBody); }

// Zero or negative hours mean that the mail does not expire, expressed as MaxValue.
engine::DateTime FirebaseMailData::expireTime() const {
    const engine::DateTime send = sendTime();
    if (m_iExpireHours > 0) {
        const int64_t room = engine::DateTime::MaxValue().Ticks() - send.Ticks();
        // Compares in whole hours before multiplying, so the sum cannot pass MaxValue. With 5
        // hours of room and 10 hours asked for, the test fails and MaxValue is returned.
        if (room / engine::TimeSpan::TicksPerHour >= m_iExpireHours)
            return engine::DateTime(send.Ticks() + m_iExpireHours * engine::TimeSpan::TicksPerHour);
    }
    return engine::DateTime::MaxValue();
}

// The pointers lead into this mail's own m_lstAttachments, so they hold only while the mail lives
// and that vector is unchanged.
std::optional<std::vector<const IAttachment*>> FirebaseMailData::attachments() const {
    if (!m_lstAttachments) return std::nullopt;
    std::vector<const IAttachment*> out;
    for (const AttachmentData& a : *m_lstAttachments) out.push_back(&a);
    return out;
}

void from_json(const nlohmann::json& j, FirebaseMailData::AttachmentData& a) {
    FirebaseRecord::Read(j, "m_szKey", a.m_szKey);
    FirebaseRecord::Read(j, "m_szValue", a.m_szValue);
}

void from_json(const nlohmann::json& j, FirebaseMailData& m) {
    FirebaseRecord::Read(j, "m_iID", m.m_iID);
    // Starts from the record's present type, so a read that stores nothing leaves the type as it
    // was. The cast accepts any number, including one that no MAIL_TYPE names.
    int32_t type = static_cast<int32_t>(m.m_eType);
    FirebaseRecord::Read(j, "m_eType", type);
    m.m_eType = static_cast<MAIL_TYPE>(type);
    FirebaseRecord::Read(j, "m_szTitle", m.m_szTitle);
    FirebaseRecord::Read(j, "m_szBody", m.m_szBody);
    FirebaseRecord::Read(j, "m_szTargetUserID", m.m_szTargetUserID);
    FirebaseRecord::Read(j, "m_dateSendMail", m.m_dateSendMail);
    FirebaseRecord::Read(j, "m_iExpireHours", m.m_iExpireHours);
    auto it = j.find("m_lstAttachments");
    if (it != j.end() && !it->is_null()) m.m_lstAttachments = it->get<std::vector<FirebaseMailData::AttachmentData>>();
}

// ---------------------------------------------------------------- mailbox

std::shared_ptr<const MailList> FirebaseMailBox::sortedMailData() {
    auto list = std::make_shared<MailList>();
    for (const auto& [id, mail] : s_lstMails) list->push_back(mail);
    // Newest first; mails sent at the same time keep the order in which the container gave them.
    std::stable_sort(list->begin(), list->end(),
                     [](const MailPtr& a, const MailPtr& b) { return a->sendTime() > b->sendTime(); });
    return list;
}

// Looks among the released mails only: an id still waiting in the reserved queue gives null.
MailPtr FirebaseMailBox::GetMailData(int32_t id) {
    auto it = s_lstMails.find(id);
    return it == s_lstMails.end() ? nullptr : it->second;
}

void FirebaseMailBox::RefreshMailBox() {
    if (FirebaseConfig::FetchAsync(EventEx::Bind<&FirebaseMailBox::OnConfigFetched>())) return;
    // The throttle refused the fetch. Null tells listeners that nothing was rebuilt, and
    // OnUserMailList answers it by announcing its present list again. A box not yet built is
    // filled from the values the configuration already holds.
    if (s_bInitialized) onFirebaseMailList.Call(nullptr);
    else OnConfigFetched(true);
}

void FirebaseMailBox::OnConfigFetched(bool success) {
    // A failed fetch leaves the earlier mails and the reserved queue in place.
    if (!success) {
        onFirebaseMailList.Call(nullptr);
        return;
    }
    // Both collections are rebuilt from nothing, so a mail that operators take off the list
    // disappears here, even when no ids remain.
    s_lstMails.clear();
    s_queueReservedMail.clear();
    const auto ids =
        ServiceUtil::SplitNonEmpty(FirebaseConfig::GetString(KEY_MAIL_ID_LIST, ""), DELIMETER_MAIL_ID_LIST[0]);
    if (!ids.empty()) {
        const engine::DateTime now = TimeManager::LocalNow();
        std::vector<MailPtr> reserved;
        for (const std::string& entry : ids) {
            const std::optional<int32_t> id = ParseId(entry);
            if (!id || *id <= 0) continue;
            // The key is made from the parsed number, not the entry's text, so "007" and "7" read
            // the same record.
            auto record = FirebaseRecord::Get<FirebaseMailData>(KEY_MAIL_ID_PREFIX + std::to_string(*id));
            if (!record) {
                Debug::LogFormat("FirebaseMailBox.OnConfigFetched() - not exist mail. ID = {0}", *id);
                continue;
            }
            // The record must carry the id of its key: OnUpdate files released mails under m_iID,
            // and the received list stores m_iID too, so a mismatch would mix up two mails.
            if (record->m_iID != *id) {
                Debug::LogFormat("FirebaseMailBox.OnConfigFetched() - wrong mail ID. key ID = {0}, mail ID = {1}", *id,
                                 record->m_iID);
                continue;
            }
            auto mail = std::make_shared<FirebaseMailData>(std::move(*record));
            if (mail->IsExpired(now)) continue;
            // Mails for later wait outside s_lstMails, which keeps them out of the announced list
            // until OnUpdate moves them over.
            if (mail->IsReserved(now)) reserved.push_back(mail);
            else s_lstMails[*id] = mail;
        }
        // Earliest first, because OnUpdate looks only at the front of the queue and stops at the
        // first mail that is not due.
        std::stable_sort(reserved.begin(), reserved.end(),
                         [](const MailPtr& a, const MailPtr& b) { return a->sendTime() < b->sendTime(); });
        s_queueReservedMail.assign(reserved.begin(), reserved.end());
        // Not reached when the id list is empty; the flag then keeps its earlier value, and if
        // that is false the next refused refresh builds from the held values again.
        s_bInitialized = true;
    }
    onFirebaseMailList.Call(sortedMailData());
}

void FirebaseMailBox::OnStart() {
    FirebaseConfig::isInitialized.AddObserver(EventEx::Bind<&FirebaseMailBox::OnConfigInitialized>(this), true);
}

void FirebaseMailBox::OnConfigInitialized(bool initialized) {
    if (initialized && m_refreshMailOnStart) RefreshMailBox();
}

void FirebaseMailBox::OnDestroyed() {
    FirebaseConfig::isInitialized.DelObserver(EventEx::Bind<&FirebaseMailBox::OnConfigInitialized>(this));
}

void FirebaseMailBox::OnUpdate() {
    bool released = false;
    const engine::DateTime now = TimeManager::LocalNow();
    // A mail is due from its send time on, that moment included. With mails for 10:00, 10:05 and
    // 11:00, an update at 10:05 releases the first two and leaves the third.
    while (!s_queueReservedMail.empty() && !(s_queueReservedMail.front()->sendTime() > now)) {
        MailPtr mail = s_queueReservedMail.front();
        s_queueReservedMail.pop_front();
        s_lstMails[mail->m_iID] = mail;
        released = true;
    }
    // One announcement covers all the mails released in this frame.
    if (released) onFirebaseMailList.Call(sortedMailData());
    if (s_fLastRefreshTime > 0.f && engine::Time::time() >= s_fLastRefreshTime + m_fAutoRefreshInterval)
        RefreshMailBox();
}

void FirebaseMailBox::ResetStatics() {
    onFirebaseMailList.DeleteAll();
    s_lstMails.clear();
    s_queueReservedMail.clear();
    s_fLastRefreshTime = 0.f;
    s_bInitialized = false;
}

// ---------------------------------------------------------------- the player's mails

CloudData<std::vector<int32_t>>& FirebaseCloudMailBox::s_mailSaves() {
    static CloudData<std::vector<int32_t>> saves("CLOUD_RECEIVED_MAIL_LIST", PersistenceType::Latest, nullptr, nullptr);
    return saves;
}

std::vector<int32_t>& FirebaseCloudMailBox::mailSaves() {
    auto& saves = s_mailSaves();
    // Replaces a null value, as left by ResetStatics, so callers can use the list without a test.
    if (!saves.value()) saves.value(std::make_shared<std::vector<int32_t>>());
    return *saves.value();
}

void FirebaseCloudMailBox::SaveMails() { s_mailSaves().SaveLocal(); }

bool FirebaseCloudMailBox::IsReceived(int32_t id) {
    const auto& list = mailSaves();
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Returns true only when the mail is newly received. The id is recorded and saved before the
// attachments go out, so a listener that asks for the same mail again is refused and nothing is
// granted twice.
bool FirebaseCloudMailBox::Receive(const MailPtr& mail) {
    if (!mail) return false;
    // Before the player's data is loaded the received ids are unknown: a mail received now would
    // be offered again once they arrive.
    if (!CloudManager::isDataLoaded()) {
        Debug::LogWarningFormat("FirebaseCloudMailBox.Receive({0}) is refused - data not loaded", mail->m_iID);
        return false;
    }
    if (IsReceived(mail->m_iID)) {
        Debug::LogWarningFormat("FirebaseCloudMailBox.Receive({0}) is refused - already received", mail->m_iID);
        return false;
    }
    mailSaves().push_back(mail->m_iID);
    SaveMails();
    if (mail->m_lstAttachments)
        for (const auto& a : *mail->m_lstAttachments) s_recvAttachment.Call(&a);
    return true;
}

// An unknown or still reserved id becomes a null mail, which Receive refuses without a log line.
void FirebaseCloudMailBox::RequestRecvMail(int32_t id) { RequestRecvMail(GetMailData(id)); }

void FirebaseCloudMailBox::RequestRecvMail(const MailPtr& mail) {
    // A refusal ends here: the list stays as it is and neither event fires.
    if (!Receive(mail)) return;
    const int32_t id = mail->m_iID;
    s_cloudMailList.erase(std::remove_if(s_cloudMailList.begin(), s_cloudMailList.end(),
                                         [id](const MailPtr& m) { return m && m->m_iID == id; }),
                          s_cloudMailList.end());
    // The shortened list is announced before the mail itself, so onReceivedMail listeners run
    // after the list's listeners have been told.
    onUserMailList.Call(s_cloudMailList);
    onReceivedMail.Call(mail);
}

void FirebaseCloudMailBox::OnUserMailList(std::shared_ptr<const MailList> mails) {
    // A null list means no rebuild: the present list is kept and announced once more below.
    if (mails) {
        s_cloudMailList.clear();
        for (const MailPtr& mail : *mails) {
            if (!mail || IsReceived(mail->m_iID)) continue;
            // Hidden mails are received on the spot: their attachments go out, but they do not
            // enter the player's list.
            if (mail->m_eType == MAIL_TYPE::HIDDEN) Receive(mail);
            else s_cloudMailList.push_back(mail);
        }
    }
    onUserMailList.Call(s_cloudMailList);
}

void FirebaseCloudMailBox::ProcessAttachment(const IAttachment*) {}

void FirebaseCloudMailBox::OnCreate() {
    s_mailSaves();
    s_recvAttachment.Add(EventEx::Bind<&FirebaseCloudMailBox::ProcessAttachment>(this));
}

void FirebaseCloudMailBox::OnStart() {
    FirebaseMailBox::OnStart();
    CloudManager::onLoadComplete.Add(EventEx::Bind<&FirebaseCloudMailBox::OnLoadComplete>(this));
    // The load may have finished before this component subscribed, in which case the event alone
    // would be missed.
    if (CloudManager::isDataLoaded()) OnLoadComplete();
}

void FirebaseCloudMailBox::OnLoadComplete() {
    // The subscription waits for the player's data, since filtering with an unloaded received list
    // would bring back mails already taken.
    onFirebaseMailList.Add(EventEx::Bind<&FirebaseCloudMailBox::OnUserMailList>());
    // Catches up on a mailbox built before the subscription, whose announcement did not reach this
    // listener.
    if (s_bInitialized) OnUserMailList(sortedMailData());
}

void FirebaseCloudMailBox::OnUpdate() {
    // Runs first, as it may release mails and so rebuild s_cloudMailList; the expiry pass below
    // then sees the new list.
    FirebaseMailBox::OnUpdate();
    const engine::DateTime now = TimeManager::LocalNow();
    bool removed = false;
    // Walks from the end, so an erase shifts only entries already visited. For three mails i takes
    // 2, 1, 0, and the test before the decrement stops the unsigned index from wrapping.
    for (size_t i = s_cloudMailList.size(); i-- > 0;) {
        if (s_cloudMailList[i] && s_cloudMailList[i]->IsExpired(now)) {
            s_cloudMailList.erase(s_cloudMailList.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    if (removed) onUserMailList.Call(s_cloudMailList);
}

void FirebaseCloudMailBox::OnDestroyed() {
    FirebaseMailBox::OnDestroyed();
    onFirebaseMailList.Delete(EventEx::Bind<&FirebaseCloudMailBox::OnUserMailList>());
    s_recvAttachment.Delete(EventEx::Bind<&FirebaseCloudMailBox::ProcessAttachment>(this));
    CloudManager::onLoadComplete.Delete(EventEx::Bind<&FirebaseCloudMailBox::OnLoadComplete>(this));
}

void FirebaseCloudMailBox::ResetStatics() {
    FirebaseMailBox::ResetStatics();
    onUserMailList.DeleteAll();
    onReceivedMail.DeleteAll();
    s_recvAttachment.DeleteAll();
    s_cloudMailList.clear();
    // Clears the received ids in memory; mailSaves makes a new list on the next access.
    s_mailSaves().value(nullptr);
}

} // namespace Tamri
