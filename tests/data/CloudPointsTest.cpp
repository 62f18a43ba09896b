// Daily cloud values and regenerating points.
#include <gtest/gtest.h>

#include <string>

#include "data/CloudDailyObservableValue.h"
#include "data/CloudGenPoint.h"
#include "data/CloudValue.h"
#include "data/EncryptPrefs.h"
#include "engine/DateTime.h"
#include "framework/TimeManager.h"
#include "tests/data/CloudFixture.h"

using namespace Tamri;
using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

namespace {

class DailyValueTest : public CloudTestBase {
protected:
    void SetUp() override {
        CloudTestBase::SetUp();
        CloudValue::ReqInitialize();
        clock = DateTime(2024, 3, 10, 23, 59, 0, 0, DateTimeKind::Utc);
    }
    CloudDailyObEncInt::Timer Timer() {
        return CloudDailyObEncInt::Timer([this] { return clock; });
    }
    DateTime clock;
};

TEST_F(DailyValueTest, FirstUpdateResetsAndMidnightRefillsTheAllowance) {
    CloudDailyObEncInt videos("DAILY_VIDEO", PersistenceType::Latest, 5, 5, Timer(), 0.f);
    EXPECT_EQ(videos.value(), 0); // the observable holds zero until a pull
    videos.Update(); // never changed: a day has passed since the minimum date
    EXPECT_EQ(videos.value(), 5);
    EXPECT_EQ(EncryptPrefs::GetInt("DAILY_VIDEO", -1), 5);
    EXPECT_EQ(EncryptPrefs::GetLong("DAILY_VIDEO_DATE", -1), clock.Ticks());
    EXPECT_EQ(videos.observerRemainInit().Value(), 60);

    videos.SetValue(2);
    videos.Update();
    EXPECT_EQ(videos.value(), 2);
    clock = DateTime(2024, 3, 11, 0, 0, 0, 0, DateTimeKind::Utc);
    videos.Update();
    EXPECT_EQ(videos.value(), 5);
    EXPECT_EQ(videos.observerRemainInit().Value(), 86400);
    EXPECT_EQ(videos.observerRemainCool().Value(), 0); // no cool-down step at cooltime 0
}

TEST_F(DailyValueTest, CooldownCountsFromTheLastChange) {
    clock = DateTime(2024, 3, 10, 12, 0, 0, 0, DateTimeKind::Utc);
    CloudDailyObEncInt videos("DAILY_VIDEO", PersistenceType::Latest, 5, 5, Timer(), 60.f);
    videos.Update();
    ASSERT_EQ(videos.value(), 5);
    EXPECT_EQ(videos.observerRemainCool().Value(), 0);

    videos.SetValue(4);
    clock = clock + TimeSpan::FromSeconds(20);
    videos.Update();
    EXPECT_EQ(videos.observerRemainCool().Value(), 40);
    clock = clock + TimeSpan::FromSeconds(100);
    videos.Update();
    EXPECT_EQ(videos.observerRemainCool().Value(), 0);
    EXPECT_LT(videos.remainCoolSec(), 0.f);

    // Back at the default the count is not updated and keeps its last value.
    videos.SetValue(3);
    clock = clock + TimeSpan::FromSeconds(30);
    videos.Update();
    EXPECT_EQ(videos.observerRemainCool().Value(), 30);
    videos.SetValue(5);
    clock = clock + TimeSpan::FromSeconds(10);
    videos.Update();
    EXPECT_EQ(videos.observerRemainCool().Value(), 30);
}

TEST_F(DailyValueTest, RestoreBringsBackTheCountAndItsChangeDate) {
    clock = DateTime(2024, 3, 10, 12, 0, 0, 0, DateTimeKind::Utc);
    {
        CloudDailyObEncInt videos("DAILY_VIDEO", PersistenceType::Latest, 5, 5, Timer(), 0.f);
        videos.Update();
        videos.SetValue(1);
        CloudValue::ReqPullLocal(); // loaded: the local copies are the ones just written
        EXPECT_EQ(videos.value(), 1);
        EXPECT_EQ(videos.lastChanged(), clock);
    }
    // A later run the same day reads the used count back and keeps it.
    CloudDailyObEncInt again("DAILY_VIDEO", PersistenceType::Latest, 5, 5, Timer(), 0.f);
    CloudValue::ReqPullLocal();
    EXPECT_EQ(again.value(), 1);
    EXPECT_EQ(again.lastChanged(), clock); // a pull does not stamp the change date
    again.Update();
    EXPECT_EQ(again.value(), 1);

    // Through the cloud preferences: the date comes back with the count, and the reset that is
    // due since then happens at the next update.
    CloudValue::ReqCommitCloud();
    ASSERT_TRUE(again.cloudDatePreference());
    EXPECT_EQ(again.cloudDatePreference()->value(), clock.Ticks());
    again.SetValue(3);
    CloudValue::ReqPullCloud();
    EXPECT_EQ(again.value(), 1);
    EXPECT_EQ(again.lastChanged(), clock);
    clock = DateTime(2024, 3, 11, 9, 0, 0, 0, DateTimeKind::Utc);
    again.Update();
    EXPECT_EQ(again.value(), 5);
}

// ---------------------------------------------------------------------------------------------

class GenPointTest : public CloudTestBase {
protected:
    void SetUp() override {
        CloudTestBase::SetUp();
        TimeManager::ResetStatics(); // the device clock
        CloudValue::ReqInitialize();
    }
    void TearDown() override {
        TimeManager::ResetStatics();
        CloudTestBase::TearDown();
    }
    // What a load from the local store would bring: points and the refill start.
    static void StoreLocal(const std::string& key, int points, DateTime start) {
        EncryptPrefs::SetInt(key, points);
        CloudValueDateTime::PushLocalDateTime(key + CloudGenPoint::POSTFIX_DATE_KEY, start);
        CloudValue::ReqPullLocal();
    }
};

TEST_F(GenPointTest, RefillAddsWholePeriodsAndShowsTheRest) {
    CloudGenPoint energy("ENERGY", 10, 60.f, false);
    StoreLocal("ENERGY", 3, TimeManager::Now() - TimeSpan::FromSeconds(150));
    ASSERT_EQ(energy.point(), 3);
    energy.Update();
    EXPECT_EQ(energy.point(), 5);
    EXPECT_EQ(energy.remainSeconds().Value(), 30);
    EXPECT_EQ(EncryptPrefs::GetInt("ENERGY", -1), 5);
    // The start moved to now: a second later 59 seconds remain.
    StoreLocal("ENERGY", 5, TimeManager::Now() - TimeSpan::FromSeconds(1));
    energy.Update();
    EXPECT_EQ(energy.point(), 5);
    EXPECT_EQ(energy.remainSeconds().Value(), 59);
}

TEST_F(GenPointTest, FirstStepBeforeAnyLoadFillsToTheMaximum) {
    CloudGenPoint energy("ENERGY", 10, 60.f, false); // start at the minimum date
    energy.Update();
    EXPECT_EQ(energy.point(), 10);
    EXPECT_EQ(EncryptPrefs::GetInt("ENERGY", -1), 10);
    energy.Update();
    EXPECT_EQ(energy.remainTime(), 0.f);
    EXPECT_EQ(energy.remainSeconds().Value(), 0);
}

TEST_F(GenPointTest, UsingBelowTheMaximumStartsThePeriodOnce) {
    CloudGenPoint energy("ENERGY", 5, 60.f, false);
    const DateTime old = TimeManager::Now() - TimeSpan::FromSeconds(10);
    StoreLocal("ENERGY", 5, old);
    EXPECT_FALSE(energy.UsePoint(0));
    EXPECT_FALSE(energy.UsePoint(6));
    EXPECT_EQ(energy.point(), 5);

    const DateTime before = TimeManager::Now();
    EXPECT_TRUE(energy.UsePoint(1));
    const DateTime started = energy.pointGenStart();
    EXPECT_GE(started, before);
    EXPECT_EQ(CloudValueDateTime::PullLocalDateTime("ENERGY_DATE", DateTime()), started);
    EXPECT_TRUE(energy.UsePoint(1));
    EXPECT_EQ(energy.pointGenStart(), started);
    EXPECT_EQ(energy.point(), 3);
}

TEST_F(GenPointTest, AddPointGoesAboveTheMaximumAndStopsRefilling) {
    CloudGenPoint energy("ENERGY", 5, 60.f, false);
    StoreLocal("ENERGY", 4, TimeManager::Now() - TimeSpan::FromSeconds(30));
    EXPECT_FALSE(energy.AddPoint(0));
    EXPECT_TRUE(energy.AddPoint(3));
    EXPECT_EQ(energy.point(), 7);
    energy.Update();
    EXPECT_EQ(energy.point(), 7);
    EXPECT_EQ(energy.remainSeconds().Value(), 0);
}

} // namespace
