// Production events on the wire.
#include "station_profile/production_events.h"

#include "protocol/dialogue.h"
#include "protocol/settings.h"
#include "station_profile/profile.h"

#include <nlohmann/json.hpp>

#include <type_traits>

namespace qlx::profile
{
namespace
{

using Json = nlohmann::ordered_json;

// One row of a wire-name table. NameOf and ValueOf search the same rows, so one new row serves
// both encoding and decoding; an enumerator without a row encodes as an empty text.
template <typename TEnum> struct SName {
    TEnum value;
    const char* name;
};

// kUnknown and kNotJson have no row, so no wire name can decode to them through a match.
// EncodeEvent writes the stored name for kUnknown instead of asking this table.
constexpr SName<EEvent> kEventNames[] = {
    {EEvent::kOpen, "open"},
    {EEvent::kStation, "station"},
    {EEvent::kLogin, "login"},
    {EEvent::kStep, "step"},
    {EEvent::kRead, "read"},
    {EEvent::kPlanWanted, "plan-wanted"},
    {EEvent::kWritten, "written"},
    {EEvent::kVerify, "verify"},
    {EEvent::kResult, "result"},
    {EEvent::kWaiting, "waiting"},
    {EEvent::kPortLost, "port-lost"},
    {EEvent::kError, "error"},
    {EEvent::kEnd, "end"},
};

// "port-lost" and "verify" are event names as well; the separate tables keep the two meanings
// apart. kNone has no row because a result without a cause carries null.
constexpr SName<ECause> kCauseNames[] = {
    {ECause::kNoAnswer, "no-answer"},
    {ECause::kUnexpectedAnswer, "unexpected-answer"},
    {ECause::kNotLoggedIn, "not-logged-in"},
    {ECause::kPortLost, "port-lost"},
    {ECause::kStopped, "stopped"},
    {ECause::kRestarted, "restarted"},
    {ECause::kReadFailed, "read-failed"},
    {ECause::kSwapped, "swapped"},
    {ECause::kOutOfRange, "out-of-range"},
    {ECause::kUnread, "unread"},
    {ECause::kPlan, "plan"},
    {ECause::kVerify, "verify"},
    {ECause::kPort, "port"},
    {ECause::kSimulator, "simulator"},
    {ECause::kNoLogin, "no-login"},
};

// kNone has no row: it encodes as an empty text, and an empty text decodes to kNone again through
// the fallback of PhaseFromName.
constexpr SName<EPhase> kPhaseNames[] = {
    {EPhase::kRead, "read"},
    {EPhase::kWrite, "write"},
    {EPhase::kVerify, "verify"},
};

constexpr SName<EEndReason> kEndReasonNames[] = {
    {EEndReason::kStopped, "stopped"},
    {EEndReason::kPlanUsedUp, "plan-used-up"},
    {EEndReason::kDone, "done"},
    {EEndReason::kError, "error"},
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// maintain.
template <typename TEnum, size_t N> const char* NameOf(const SName<TEnum> (&names)[N], TEnum value)
{
    for (const SName<TEnum>& entry : names)
        if (entry.value == value)
            return entry.name;
    // An empty text rather than a null pointer, because callers build std::string and JSON values
    // straight from the result.
    return "";
}

// Compares the text itself, exactly and with case: "Read" does not match "read". The caller
// chooses the value for a name that has no row.
template <typename TEnum, size_t N>
TEnum ValueOf(const SName<TEnum> (&names)[N], std::string_view name, TEnum unknown)
{
    for (const SName<TEnum>& entry : names)
        if (name == entry.name)
            return entry.value;
    return unknown;
}

// Dialogue failures name where they stopped; the other causes carry their
// own data.
bool IsDialogueCause(ECause cause)
{
    // These are exactly the causes CauseOfStep can return. One added there must be added here too,
    // or its result would leave out the dialogue and step.
    switch (cause) {
    case ECause::kNoAnswer:
    case ECause::kUnexpectedAnswer:
    case ECause::kNotLoggedIn:
    case ECause::kPortLost:
    case ECause::kStopped:
    case ECause::kRestarted:
    case ECause::kReadFailed:
        return true;
    default:
        return false;
    }
}

Json Nullable(const std::optional<long long>& value)
{
    // Both branches are spelled as Json so that the conditional has one type. The null comes back
    // as nullopt through GetOptional, which keeps "not read" apart from a value of 0.
    return value ? Json(*value) : Json(nullptr);
}

Json ChangesJson(const std::vector<SSettingChange>& changes)
{
    // Made an array explicitly, so an empty list is written as [] and not as null. DecodeEvent
    // sets hasChanges only when it finds an array.
    Json array = Json::array();
    // The nested braces, each a pair starting with a text, build an object, such as {"setting":
    // ..., "before": 3, "after": 5}.
    for (const SSettingChange& change : changes)
        array.push_back(
            Json{{"setting", change.setting}, {"before", change.before}, {"after", change.after}});
    return array;
}

Json DifferencesJson(const std::vector<SVerifyDifference>& differences)
{
    // As with the changes, no differences gives [], while a difference whose value could not be
    // read back has null under "read".
    Json array = Json::array();
    for (const SVerifyDifference& difference : differences)
        array.push_back(Json{{"setting", difference.setting},
                             {"written", difference.written},
                             {"read", Nullable(difference.read)}});
    return array;
}

Json SettingsOf(const SEvent& event)
{
    // Null tells the decoder that there is no record: it accepts only an object, so its settings
    // stay nullopt.
    if (!event.settings)
        return Json(nullptr);
    // SettingsJson wants the family as a number, but the event holds its text. A text that
    // ParseFamily rejects becomes -1, and FamilyName prints "unknown" for a number it cannot find.
    return SettingsJson(*event.settings, ParseFamily(event.family).value_or(-1), event.version);
}

// Appends the keys that depend on the cause. The ordered JSON type keeps insertion order, so the
// order of the assignments here is their order on the wire.
void AddResultData(const SEvent& event, Json* line)
{
    Json& out = *line;
    // Dialogue causes share one set of keys and return early; the switch below sees only the
    // others.
    if (IsDialogueCause(event.cause)) {
        out["dialogue"] = PhaseName(event.dialogue);
        out["step"] = event.step;
        out["steps"] = event.steps;
        out["setting"] = event.setting;
        return;
    }
    switch (event.cause) {
    case ECause::kOutOfRange: {
        Json values = Json::array();
        for (const SSettingValue& value : event.outOfRange)
            values.push_back(Json{{"setting", value.setting}, {"value", value.value}});
        out["outOfRange"] = values;
        break;
    }
    case ECause::kUnread:
        out["unread"] = event.unread;
        break;
    case ECause::kPlan:
        out["problem"] = ProblemName(event.problem.code);
        out["field"] = event.problem.field;
        out["value"] = event.problem.value;
        break;
    case ECause::kVerify:
        out["differences"] = DifferencesJson(event.differences);
        break;
    // A green result (kNone) ends here too and gets no extra keys.
    default:
        break;
    }
}

// Reading: a key of another type keeps the fallback.
template <typename T> T Get(const nlohmann::json& object, const char* key, T fallback)
{
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    // Chosen at compile time, so each T compiles only its own check and conversion; whatever is
    // neither string nor bool is treated as an integer.
    if constexpr (std::is_same_v<T, std::string>) {
        return found->is_string() ? found->template get<std::string>() : fallback;
    } else if constexpr (std::is_same_v<T, bool>) {
        return found->is_boolean() ? found->template get<bool>() : fallback;
    } else {
        // True for signed and unsigned integers but not for 5.0 or true, which keep the fallback.
        if (found->is_number_integer())
            return static_cast<T>(found->template get<long long>());
        return fallback;
    }
}

// Unlike Get with a fallback of 0, this lets the caller tell a missing key, null or another type
// from a real 0.
std::optional<long long> GetOptional(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<long long>();
}

// The objects of an array member, nothing else.
template <typename FEach> void EachObject(const nlohmann::json& object, const char* key, FEach each)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return;
    // Items that are not objects are skipped, so the callback can look up keys without checking,
    // and the list it fills may be shorter than the array.
    for (const nlohmann::json& item : *found)
        if (item.is_object())
            each(item);
}

// The settings object as `read --json` prints it, back into a record: every
// member given as an integer is known, the others unread.
SBsSettings SettingsFrom(const nlohmann::json& object)
{
    SBsSettings settings;
    // Walks the setting table and not the JSON, so members that are no setting, such as "family"
    // and "version", are passed over.
    for (const SSettingInfo& setting : SettingTable()) {
        const auto found = object.find(setting.name);
        const bool given = found != object.end() && found->is_number_integer();
        if (given)
            settings.*setting.field = static_cast<int32_t>(found->get<long long>());
        // Marked in both cases, so the mark never rests on a default. SettingsJson leaves unread
        // settings out, and their absence here makes them unread again.
        SetReadMark(&settings, setting.field, given ? EReadMark::kRead : EReadMark::kUnread);
    }
    return settings;
}

} // namespace

const char* EventName(EEvent kind)
{
    return NameOf(kEventNames, kind);
}

EEvent EventFromName(std::string_view name)
{
    return ValueOf(kEventNames, name, EEvent::kUnknown);
}

const char* CauseName(ECause cause)
{
    return NameOf(kCauseNames, cause);
}

ECause CauseFromName(std::string_view name)
{
    return ValueOf(kCauseNames, name, ECause::kUnknown);
}

const char* PhaseName(EPhase phase)
{
    return NameOf(kPhaseNames, phase);
}

EPhase PhaseFromName(std::string_view name)
{
    return ValueOf(kPhaseNames, name, EPhase::kNone);
}

const char* EndReasonName(EEndReason reason)
{
    return NameOf(kEndReasonNames, reason);
}

EEndReason EndReasonFromName(std::string_view name)
{
    return ValueOf(kEndReasonNames, name, EEndReason::kUnknown);
}

// There is no answer for success: a code not listed, whatever it is, becomes kReadFailed. Call it
// only for a step that failed.
ECause CauseOfStep(int stepCause)
{
    switch (stepCause) {
    case kCauseNoAnswer:
        return ECause::kNoAnswer;
    case kCauseUnexpectedAnswer:
        return ECause::kUnexpectedAnswer;
    case kCauseNotLoggedIn:
        return ECause::kNotLoggedIn;
    case kCausePortLost:
        return ECause::kPortLost;
    case kCauseStopped:
        return ECause::kStopped;
    case kCauseRestarted:
        return ECause::kRestarted;
    default:
        return ECause::kReadFailed;
    }
}

// Not a full inverse of CauseOfStep: kReadFailed gathers several codes there, so it goes back as
// kCauseNone, like the causes that belong to no dialogue.
int StepCauseOf(ECause cause)
{
    switch (cause) {
    case ECause::kNoAnswer:
        return kCauseNoAnswer;
    case ECause::kUnexpectedAnswer:
        return kCauseUnexpectedAnswer;
    case ECause::kNotLoggedIn:
        return kCauseNotLoggedIn;
    case ECause::kPortLost:
        return kCausePortLost;
    case ECause::kStopped:
        return kCauseStopped;
    case ECause::kRestarted:
        return kCauseRestarted;
    default:
        return kCauseNone;
    }
}

std::string EncodeEvent(const SEvent& event)
{
    Json line = Json::object();
    // "event" and "time" are assigned before the switch because insertion order decides their
    // place in the line. An unknown kind keeps the name it was read with.
    line["event"] =
        event.kind == EEvent::kUnknown ? event.name : std::string(EventName(event.kind));
    line["time"] = event.time;
    switch (event.kind) {
    case EEvent::kOpen:
        line["port"] = event.port;
        break;
    case EEvent::kStation:
        line["station"] = event.station;
        line["family"] = event.family;
        line["version"] = event.version;
        break;
    case EEvent::kLogin:
    case EEvent::kPlanWanted:
        line["station"] = event.station;
        break;
    case EEvent::kStep:
        line["station"] = event.station;
        line["dialogue"] = PhaseName(event.dialogue);
        line["step"] = event.step;
        line["steps"] = event.steps;
        line["setting"] = event.setting;
        break;
    case EEvent::kRead:
        line["station"] = event.station;
        // Family and version travel inside the settings object here, not beside it as in the
        // station event; DecodeEvent looks in both places.
        line["settings"] = SettingsOf(event);
        break;
    case EEvent::kWritten:
        line["station"] = event.station;
        line["settings"] = SettingsOf(event);
        line["changes"] = ChangesJson(event.changes);
        break;
    case EEvent::kVerify:
        line["station"] = event.station;
        line["ok"] = event.ok;
        line["differences"] = DifferencesJson(event.differences);
        break;
    case EEvent::kResult:
        line["station"] = event.station;
        line["ok"] = event.ok;
        line["channel"] = event.channel ? Json(*event.channel) : Json(nullptr);
        // Null for a green station, which decodes to an empty causeName and so to kNone.
        line["cause"] = event.cause == ECause::kNone ? Json(nullptr) : Json(CauseName(event.cause));
        line["partlyWritten"] = event.partlyWritten;
        line["changes"] = ChangesJson(event.changes);
        // Called last, so the keys that vary with the cause follow those that every result has.
        AddResultData(event, &line);
        break;
    case EEvent::kPortLost:
        line["system"] = event.system;
        break;
    case EEvent::kError:
        // An error always names its cause as a text, and only the keys belonging to that cause
        // follow.
        line["cause"] = CauseName(event.cause);
        if (event.cause == ECause::kPort) {
            line["port"] = event.port;
            line["failure"] = PortFailureName(event.failure);
            line["system"] = event.system;
        } else if (event.cause == ECause::kSimulator) {
            line["system"] = event.system;
        } else if (event.cause == ECause::kNoLogin) {
            line["bannerSeen"] = event.bannerSeen;
            line["wait"] = event.waitSeconds;
        }
        break;
    case EEvent::kEnd:
        line["reason"] = EndReasonName(event.reason);
        line["served"] = event.served;
        line["failed"] = event.failed;
        break;
    // These carry only "event" and "time". They are listed instead of covered by a default, so a
    // compiler that warns about unhandled enumerators can point out a new kind.
    case EEvent::kWaiting:
    case EEvent::kUnknown:
    case EEvent::kNotJson:
        break;
    }
    // Texts from the station or the system may hold bytes that are not
    // UTF-8; the line must stay valid JSON whatever they hold.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

SEvent DecodeEvent(std::string_view line)
{
    SEvent event;
    // Trimming serves only the raw text kept for display; the parser gets the whole line, since
    // JSON allows blanks around a value.
    std::string_view shown = line;
    while (!shown.empty() && (shown.front() == ' ' || shown.front() == '\t'))
        shown.remove_prefix(1);
    // The '\r' remains at the end when a line ending in "\r\n" was split at '\n'.
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t' || shown.back() == '\r'))
        shown.remove_suffix(1);
    event.raw = std::string(shown);
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next check catches.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    // The order matters: indexing a const object by a key it lacks is undefined, so contains must
    // come before object["event"].
    if (object.is_discarded() || !object.is_object() || !object.contains("event") ||
        !object["event"].is_string()) {
        // Only raw and kind are set on this path; the other members keep their defaults.
        event.kind = EEvent::kNotJson;
        return event;
    }
    event.name = object["event"].get<std::string>();
    // An unknown name does not stop the decoding: the keys below are read whatever the kind, each
    // keeping its default when absent.
    event.kind = EventFromName(event.name);
    event.time = Get<std::string>(object, "time", "");
    event.station = Get<int>(object, "station", 0);
    event.port = Get<std::string>(object, "port", "");
    event.family = Get<std::string>(object, "family", "");
    event.version = Get<int>(object, "version", 0);
    event.dialogue = PhaseFromName(Get<std::string>(object, "dialogue", ""));
    event.step = Get<int>(object, "step", 0);
    event.steps = Get<int>(object, "steps", 0);
    event.setting = Get<std::string>(object, "setting", "");
    if (const auto settings = object.find("settings");
        settings != object.end() && settings->is_object()) {
        event.settings = SettingsFrom(*settings);
        // Values at the top level win; those within the settings fill in only what is still empty
        // or 0, as in the read and written events.
        if (event.family.empty())
            event.family = Get<std::string>(*settings, "family", "");
        if (event.version == 0)
            event.version = Get<int>(*settings, "version", 0);
    }
    event.ok = Get<bool>(object, "ok", false);
    if (const std::optional<long long> channel = GetOptional(object, "channel"))
        event.channel = static_cast<int>(*channel);
    event.causeName = Get<std::string>(object, "cause", "");
    // A missing or null cause is kNone, while a name without a row is kUnknown with its text kept
    // in causeName.
    event.cause = event.causeName.empty() ? ECause::kNone : CauseFromName(event.causeName);
    event.partlyWritten = Get<bool>(object, "partlyWritten", false);
    // The list is empty both for [] and for a missing key; this flag tells the two apart.
    event.hasChanges = object.contains("changes") && object["changes"].is_array();
    EachObject(object, "changes", [&](const nlohmann::json& change) {
        event.changes.push_back({Get<std::string>(change, "setting", ""),
                                 Get<long long>(change, "before", 0),
                                 Get<long long>(change, "after", 0)});
    });
    EachObject(object, "differences", [&](const nlohmann::json& difference) {
        event.differences.push_back({Get<std::string>(difference, "setting", ""),
                                     Get<long long>(difference, "written", 0),
                                     GetOptional(difference, "read")});
    });
    // The items are plain strings, which EachObject would skip, so the array is walked here.
    if (const auto unread = object.find("unread"); unread != object.end() && unread->is_array())
        for (const nlohmann::json& name : *unread)
            if (name.is_string())
                event.unread.push_back(name.get<std::string>());
    EachObject(object, "outOfRange", [&](const nlohmann::json& value) {
        event.outOfRange.push_back(
            {Get<std::string>(value, "setting", ""), Get<long long>(value, "value", 0)});
    });
    event.problem.code = ProblemFromName(Get<std::string>(object, "problem", ""));
    event.problem.field = Get<std::string>(object, "field", "");
    event.problem.value = Get<std::string>(object, "value", "");
    const std::string failure = Get<std::string>(object, "failure", "");
    // An absent failure is settled here as kNone, without asking the lookup about an empty name.
    event.failure = failure.empty() ? EPortFailure::kNone : PortFailureFromName(failure);
    event.system = Get<std::string>(object, "system", "");
    event.bannerSeen = Get<bool>(object, "bannerSeen", false);
    event.waitSeconds = Get<int>(object, "wait", 0);
    // A missing reason is looked up as an empty text, matches no row and gives kUnknown.
    event.reason = EndReasonFromName(Get<std::string>(object, "reason", ""));
    event.served = Get<int>(object, "served", 0);
    event.failed = Get<int>(object, "failed", 0);
    return event;
}

} // namespace qlx::profile
