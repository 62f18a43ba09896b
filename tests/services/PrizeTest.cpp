// Prize events against a local server: the configuration, entries by hands and by shares with
// their toast, failed posts, the winner popup and its answer, the picture cache and the winner
// list's format.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "data/AesEncryptor.h"
#include "data/CloudValue.h"
#include "data/EncryptPrefs.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Screenshot.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "platform/Files.h"
#include "platform/GamesService.h"
#include "platform/Settings.h"
#include "services/PrizeManager.h"
#include "tests/FrameWait.h"
#include "tests/HostilePictures.h"

namespace {

using Tamri::PrizeManager;
using testsupport::PeakKilobytes;

std::string PngBytes() {
    const std::string path = platform::Files::DataDir() + "/pixel.png";
    engine::ui::SavePNG(engine::ui::PixelBuffer(2, 2, 0xFF00FF00u), path);
    return *platform::Files::ReadAll(path);
}

// A real PNG of w x h one-bit grey pixels, all black: a file of some tens of kilobytes that
// decodes to w x h full pixels.
std::string BombPng(uint32_t w, uint32_t h) {
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        const std::string body = type + data;
        out += body;
        be32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no filter, not interlaced
    // Row by row through deflate: a filter byte and (w + 7) / 8 zero bytes each.
    const std::string row(1 + (w + 7) / 8, '\0');
    z_stream z{};
    deflateInit(&z, 9);
    std::string idat;
    char buffer[1 << 14];
    for (uint32_t y = 0; y < h; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            idat.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    return png;
}

class PrizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/pelmora-prize-XXXXXX";
        m_dir = ::mkdtemp(t);
        Reset();
        platform::Files::SetDataDir(m_dir);
        platform::Settings::Set("CLOUD_DIR", m_dir + "/cloud");
        platform::Settings::Set(Tamri::AesEncryptor::kKeySetting, "mossyLanternBowl");
        Tamri::EncryptPrefs::LoadVector();
        platform::GamesService::Instance().Initialize(true, false, false);
        platform::GamesService::Instance().SignIn(false, nullptr);
        platform::GamesService::Instance().Flush();
        PrizeManager::WinnerInputVersion().value(0);
        PrizeManager::EntryEventVersion().value(0);
        PrizeManager::EntryCount().value(0);
        m_png = PngBytes();

        m_server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            res.set_content(m_config, "application/json");
        });
        m_server.Get("/img.png", [this](const httplib::Request&, httplib::Response& res) {
            ++m_imageHits;
            res.set_content(m_png, "image/png");
        });
        m_server.Get("/junk.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>not a picture</html>", "text/html");
        });
        m_server.Get("/bomb.png",
                     [this](const httplib::Request&, httplib::Response& res) { res.set_content(m_bomb, "image/png"); });
        for (const char* path : {"/entry", "/winner", "/plain"}) {
            m_server.Post(path, [this, path](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_posts.push_back(std::string(path) + "?" + req.body);
                res.status = m_postStatus;
            });
        }
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        platform::Settings::Set("PRIZE_CONFIG_URL", Url("/config"));
    }
    void TearDown() override {
        m_server.stop();
        m_thread.join();
        Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    static void Reset() {
        Tamri::ResetAll();
        engine::Time::SetFixedClock(true);
        platform::Settings::Reset();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    void Config(int version, const std::string& winners, bool enable = true) {
        nlohmann::json item = {{"name", "Pelmora"},
                               {"eventName", "봄"},
                               {"version", version},
                               {"imageUrl", Url("/img.png")},
                               {"imageVersion", 4},
                               {"urlGoogleForm", Url("/entry")},
                               {"urlUserNumber", "uid"},
                               {"urlNickName", "nick"},
                               {"urlProductName", "app"},
                               {"urlBuildVersion", "build"},
                               {"urlPrizeVersion", "ver"},
                               {"urlGoogleForm_Winner", Url("/winner")},
                               {"urlUserNumber_Winner", "wid"},
                               {"urlRejection_Winner", "no"},
                               {"urlName_Winner", "n"},
                               {"enable", enable},
                               {"enable_Winner", true},
                               {"Winners", winners}};
        std::lock_guard<std::mutex> lock(m_mutex);
        m_config = nlohmann::json{{"items", {nlohmann::json{{"name", "Other"}}, item}}}.dump();
    }
    // Builds the component with its toast and winner popup and waits for the configuration.
    PrizeManager* Start() {
        engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
        engine::GameObject* go = engine::GameObject::Create("PrizeManager");
        auto* toast = engine::ui::MakeNode("Toast", canvas)->AddComponent<Tamri::PrizeNoti>();
        toast->Message = engine::ui::MakeText(&toast->gameObject(), "Message", "", 20, {}, {300, 40});
        toast->gameObject().SetActive(false);
        engine::GameObject* winner = engine::ui::MakeNode("Winner", canvas);
        winner->SetActive(false);
        engine::GameObject* notice = engine::ui::MakeNode("Notice", canvas);
        auto* m = go->AddComponent<PrizeManager>();
        m->PrizeNoti = toast;
        m->WinnerPopupObj = winner;
        m->NoticePopupObj = notice;
        notice->SetActive(false);
        Until([] { return !PrizeManager::s_PrizeInfo.name.empty(); });
        return m;
    }
    template<class F> static bool Until(F done) { return frames::Until(done); }
    // Until the server has `count` posts and no form post is in flight, so the last one's answer has
    // been handled.
    bool PostsAnswered(PrizeManager* m, size_t count) {
        return Until([&] { return PostCount() >= count && !m->m_IsInProgress_GoogleForm; });
    }
    size_t PostCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posts.size();
    }
    std::string ToastText(PrizeManager* m) { return m->PrizeNoti->Message->text; }

    std::string m_dir, m_png, m_bomb, m_config = "{}";
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_posts;
    int m_postStatus = 200;
    std::atomic<int> m_imageHits{0};
};

TEST_F(PrizeTest, TheSixthHandEntersTheDrawAndShowsTheGameToast) {
    Config(3, "");
    PrizeManager* m = Start();
    ASSERT_TRUE(m->IsReady());
    for (int hand = 1; hand <= 5; ++hand) m->RequestEntry(false);
    EXPECT_EQ(PrizeManager::EntryTryCount(), 5);
    m->RequestEntry(false);
    ASSERT_TRUE(Until([&] { return !ToastText(m).empty(); }));
    EXPECT_EQ(PostCount(), 1u);
    EXPECT_EQ(ToastText(m), "봄 이벤트에 응모되었습니다. 현재 응모횟수:1");
    EXPECT_EQ(PrizeManager::EntryTryCount(), 0);
    EXPECT_EQ(m_posts[0],
              "/entry?uid=" + platform::GamesService::Instance().playerId() + "&nick=&app=Pelmora&build=1.0.0&ver=3");
}

TEST_F(PrizeTest, ShareEntriesRunOutForTheDayAndANewVersionRestartsTheCount) {
    Config(3, "");
    PrizeManager* m = Start();
    PrizeManager::EntryEventVersion().value(2);
    PrizeManager::EntryCount().value(7);
    PrizeManager::EntryRemainCount_Share(1);
    m->RequestEntry(true);
    ASSERT_TRUE(Until([&] { return !ToastText(m).empty(); }));
    EXPECT_EQ(ToastText(m), "봄 이벤트에 응모되었습니다. 현재 응모횟수:1 남은 공유 응모횟수:0");
    EXPECT_EQ(PrizeManager::EntryEventVersion().value(), 3);
    m->RequestEntry(true);
    // A hand's entry after it: once its post is answered, a share's post made before it would have
    // been too (and would have kept the hand's entry from being made at all).
    PrizeManager::EntryTryCount(PrizeManager::EntryTryCount_Max);
    m->RequestEntry(false);
    ASSERT_TRUE(PostsAnswered(m, 2));
    EXPECT_EQ(PostCount(), 2u);
    EXPECT_EQ(ToastText(m), "봄 이벤트에 응모되었습니다. 현재 응모횟수:2");
}

TEST_F(PrizeTest, AFailedPostIsNoEntry) {
    Config(3, "");
    m_postStatus = 500;
    PrizeManager* m = Start();
    PrizeManager::EntryRemainCount_Share(2);
    m->RequestEntry(true);
    ASSERT_TRUE(Until([&] { return PostCount() == 1 && !m->m_IsInProgress_GoogleForm; }));
    EXPECT_TRUE(ToastText(m).empty());
    EXPECT_EQ(PrizeManager::EntryCount().value(), 0);
    EXPECT_EQ(PrizeManager::EntryRemainCount_Share(), 2) << "the share entry is not used up";
}

TEST_F(PrizeTest, ASignedOutPlayerIsNeverEntered) {
    Config(3, "");
    PrizeManager* m = Start();
    platform::GamesService::Instance().SignOut();
    PrizeManager::EntryTryCount(5);
    m->RequestEntry(true);
    m->RequestEntry(false);
    EXPECT_EQ(PrizeManager::EntryTryCount(), 5);
    // Signed in again, the hand's entry is made: once it is answered, a post of either request
    // before would have been too.
    platform::GamesService::Instance().SignIn(false, nullptr);
    platform::GamesService::Instance().Flush();
    ASSERT_TRUE(platform::GamesService::Instance().isSignedIn());
    m->RequestEntry(false);
    ASSERT_TRUE(PostsAnswered(m, 1));
    EXPECT_EQ(PostCount(), 1u);
    EXPECT_EQ(ToastText(m), "봄 이벤트에 응모되었습니다. 현재 응모횟수:1");
}

TEST_F(PrizeTest, AListedWinnerGetsTheWinnerPopupUntilTheAnswerIsAccepted) {
    Config(3, "someone," + std::string("PLAYER"));
    PrizeManager* m = Start();
    m->m_Winners = {"someone", platform::GamesService::Instance().playerId()};
    m->RequestShowNotice();
    ASSERT_TRUE(Until([&] { return m->WinnerPopupObj->activeSelf(); }));
    EXPECT_FALSE(m->NoticePopupObj->activeSelf()) << "the winner popup takes this run's turn";

    m_postStatus = 503;
    m->OnClickRejectWinner();
    ASSERT_TRUE(Until([&] { return PostCount() == 1 && !m->m_IsInProgress_GoogleForm; }));
    EXPECT_FALSE(m->WinnerPopupObj->activeSelf());
    EXPECT_NE(PrizeManager::WinnerInputVersion().value(), 3) << "a refused answer leaves the popup to come back";

    m_postStatus = 200;
    m->RequestWinner(true);
    ASSERT_TRUE(Until([&] { return PostCount() == 2 && !m->m_IsInProgress_GoogleForm; }));
    EXPECT_NE(m_posts[1].find("no=Y"), std::string::npos);
    EXPECT_EQ(PrizeManager::WinnerInputVersion().value(), 3);
    EXPECT_FALSE(m->ShowWinner());
}

TEST_F(PrizeTest, WinnerDetailsTravelOnlyOverHttps) {
    Config(3, "PLAYER");
    PrizeManager* m = Start();
    // Plain http to this server under a spelling of its address that is not this machine's by name:
    // refused, though a post sent anyway would arrive here.
    PrizeManager::s_PrizeInfo.urlGoogleForm_Winner = "http://127.1:" + std::to_string(m_port) + "/plain";
    m->RequestWinner(false);

    // The answer is still to be given, so the same answer to this machine by name is sent; once it
    // is answered, a post to the other address before it would have been too.
    PrizeManager::s_PrizeInfo.urlGoogleForm_Winner = Url("/winner");
    m->RequestWinner(false);
    ASSERT_TRUE(PostsAnswered(m, 1));
    ASSERT_EQ(PostCount(), 1u);
    EXPECT_EQ(m_posts[0].rfind("/winner?", 0), 0u) << m_posts[0];
    EXPECT_EQ(PrizeManager::WinnerInputVersion().value(), 3);
}

TEST_F(PrizeTest, ACachedVersionWithoutItsFileIsDownloadedOnceAndStoredAgain) {
    Config(3, "");
    PrizeManager* m = Start();
    engine::PlayerPrefs::SetInt(PrizeManager::SavedTextureName, 4);
    m->ShowNotice();
    ASSERT_TRUE(Until([&] { return m->NoticePopupObj->activeSelf(); }));
    EXPECT_EQ(m_imageHits.load(), 1);
    EXPECT_TRUE(m->m_texEvent);
    EXPECT_TRUE(platform::Files::Exists(PrizeManager::GetImageSavePath(PrizeManager::SavedTextureName)));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(PrizeManager::SavedTextureName, -1), 4);
    m->NoticeClose();
    m->ShowNotice();
    ASSERT_TRUE(Until([&] { return m->NoticePopupObj->activeSelf() && !m->m_IsInProgress_LoadTexture; }));
    EXPECT_EQ(m_imageHits.load(), 1) << "the second showing reads the cache";
}

TEST_F(PrizeTest, AReplyThatIsNoPictureIsNeverCachedAndKeepsTheNoticeHidden) {
    Config(3, "");
    PrizeManager* m = Start();
    const std::string file = PrizeManager::GetImageSavePath(PrizeManager::SavedTextureName);
    PrizeManager::s_PrizeInfo.imageUrl = Url("/junk.png");
    m->ShowNotice();
    ASSERT_TRUE(Until([&] { return !m->m_IsInProgress_LoadTexture; }));
    EXPECT_FALSE(m->NoticePopupObj->activeSelf());
    EXPECT_FALSE(m->m_texEvent);
    EXPECT_FALSE(platform::Files::Exists(file));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(PrizeManager::SavedTextureName, -1), -1) << "no version is claimed for it";

    // The real picture of the same version is then downloaded and cached.
    PrizeManager::s_PrizeInfo.imageUrl = Url("/img.png");
    m->ShowNotice();
    ASSERT_TRUE(Until([&] { return m->NoticePopupObj->activeSelf(); }));
    EXPECT_TRUE(m->m_texEvent);
    ASSERT_TRUE(platform::Files::Exists(file));
    EXPECT_EQ(*platform::Files::ReadAll(file), m_png);
}

// A configured picture of 16,000 x 16,000 pixels in a file of some tens of kilobytes: refused by
// its size before any pixel is decoded (decoded, it would take gigabytes and most of a minute).
// So is a file of 400 bytes that begins as a JPEG of 257 x 257 and goes on as SVG text of 16,000 x
// 16,000, which a decoder guessing the format from the content would take for the text.
TEST_F(PrizeTest, AnOversizedPictureIsRefusedBeforeItIsDecoded) {
    const std::string polyglot = testsupport::JpegThenSvgPolyglot();
    Config(3, "");
    PrizeManager* m = Start();
    PrizeManager::s_PrizeInfo.imageUrl = Url("/bomb.png");
    for (const std::string& bomb : {BombPng(16'000, 16'000), polyglot}) {
        SCOPED_TRACE(bomb.size());
        m_bomb = bomb;
        ASSERT_LT(m_bomb.size(), 200'000u);
        const long peak0 = PeakKilobytes();
        m->ShowNotice();
        ASSERT_TRUE(Until([&] { return !m->m_IsInProgress_LoadTexture; }));
        EXPECT_LT(PeakKilobytes() - peak0, 64 * 1024) << "no pixel buffer of the picture's size was made";
        EXPECT_FALSE(m->NoticePopupObj->activeSelf());
        EXPECT_FALSE(m->m_texEvent);
        EXPECT_FALSE(platform::Files::Exists(PrizeManager::GetImageSavePath(PrizeManager::SavedTextureName)));
        EXPECT_EQ(engine::PlayerPrefs::GetInt(PrizeManager::SavedTextureName, -1), -1);
    }
}

// The cached copy turns unreadable (a damaged disk, an edit): the next showing downloads the
// picture once and writes it anew, and the showings after read the cache again.
TEST_F(PrizeTest, ACachedPictureThatTurnsUnreadableIsReplacedOnce) {
    Config(3, "");
    PrizeManager* m = Start();
    const std::string file = PrizeManager::GetImageSavePath(PrizeManager::SavedTextureName);
    m->ShowNotice();
    ASSERT_TRUE(Until([&] { return m->NoticePopupObj->activeSelf(); }));
    ASSERT_EQ(*platform::Files::ReadAll(file), m_png);
    ASSERT_EQ(m_imageHits.load(), 1);
    for (const std::string& damage : {std::string("garbage"), m_png.substr(0, m_png.size() / 2)}) {
        SCOPED_TRACE(damage.size());
        ASSERT_TRUE(platform::Files::WriteAtomic(file, damage));
        const int hits = m_imageHits.load();
        for (int showing = 0; showing < 3; ++showing) {
            m->NoticeClose();
            m->ShowNotice();
            ASSERT_TRUE(Until([&] { return m->NoticePopupObj->activeSelf() && !m->m_IsInProgress_LoadTexture; }));
            EXPECT_TRUE(m->m_texEvent);
        }
        EXPECT_EQ(m_imageHits.load(), hits + 1) << "downloaded once, then read from the cache";
        EXPECT_EQ(*platform::Files::ReadAll(file), m_png);
    }
}

TEST(PrizeWinners, ListFormat) {
    struct Case {
        std::string text;
        std::vector<std::string> ids;
    };
    const Case cases[] = {{"a,b\nc", {"a", "bc"}}, {"a\nb", {"a", "b"}}, {" a, b", {"a", " b"}}, {"x", {"x"}}};
    for (const Case& c : cases) EXPECT_EQ(PrizeManager::ParseWinners(c.text), c.ids) << c.text;
}

// Nothing passes a text through the prize form's XOR helper; it keys each character by position and
// undoes itself.
TEST(PrizeXor, KeysEachCharacterByPositionAndUndoesItself) {
    const std::string out = PrizeManager::xorIt("ab", "abc");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 'c' ^ 'a');
    EXPECT_EQ(PrizeManager::xorIt("ab", out), "abc");
    EXPECT_EQ(PrizeManager::xorIt("", "abc"), "abc");
}

// The plain show and hide of the two popups and the toast's hide, which nothing in code calls.
TEST(PrizePopups, PlainShowAndHideOfThePopupsAndTheToast) {
    Tamri::ResetAll();
    engine::GameObject* canvas = engine::ui::MakeCanvas("Canvas");
    auto* m = engine::GameObject::Create("PrizeManager")->AddComponent<PrizeManager>();
    m->NoticePopupObj = engine::ui::MakeNode("Notice", canvas);
    m->WinnerPopupObj = engine::ui::MakeNode("Winner", canvas);
    m->NoticeClose();
    m->WinnerClose();
    EXPECT_FALSE(m->NoticePopupObj->activeSelf());
    EXPECT_FALSE(m->WinnerPopupObj->activeSelf());
    m->NoticeOpen();
    m->WinnerOpen();
    EXPECT_TRUE(m->NoticePopupObj->activeSelf());
    EXPECT_TRUE(m->WinnerPopupObj->activeSelf());

    auto* toast = engine::ui::MakeNode("Toast", canvas)->AddComponent<Tamri::PrizeNoti>();
    toast->Message = engine::ui::MakeText(&toast->gameObject(), "Message", "", 20, {}, {300, 40});
    toast->Show("entered");
    EXPECT_TRUE(toast->gameObject().activeSelf());
    EXPECT_EQ(toast->Message->text, "entered");
    toast->Hide();
    EXPECT_FALSE(toast->gameObject().activeSelf());
    Tamri::ResetAll();
}

} // namespace
