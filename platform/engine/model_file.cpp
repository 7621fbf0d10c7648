/*
 * Turns the text of a model file into a ModelData and supplies the transform arithmetic that
 * places nodes and sockets. ParseModel cuts the text into lines and feeds them to one Reader,
 * which picks a handler by the first word of the line. A handler checks its whole line before it
 * touches the model, then adds the entry to both the list and the name index, so a refused line
 * leaves nothing behind. Parents and socket nodes are looked up among the nodes read so far, which
 * makes file order matter. Errors gather in the Reader, and the model is handed out only when
 * there are none.
 */
#include "platform/engine/model_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/engine/world_property.h"

namespace platform::engine {

namespace {

// The two "not a model file" messages in Reader spell out this word and the version as literal
// text, so a change here has to be made there too. Both are compared with exact case.
constexpr std::string_view kHeader = "duskwold-model";
constexpr std::string_view kVersion = "1";

// Changes only A to Z, independent of the locale; other bytes stay as they are. Index keys and
// looked-up names both pass through here, which is what makes them match.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The tokens are views into line, so whatever outlives the text must be copied. Runs of blanks
// give no empty tokens; Line relies on that when it reads tokens[0][0].
std::vector<std::string_view> SplitBlanks(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// Leaves *out untouched on failure.
bool ParseFloat(std::string_view token, float* out) {
    if (token.empty() || token.size() > 64) return false;
    // strtof needs a terminated string, which a view into the line is not.
    std::string text(token);
    char* end = nullptr;
    errno = 0;
    float value = std::strtof(text.c_str(), &end);
    // The end test refuses trailing characters, as in "1.5x". ERANGE refuses values such as
    // "1e999", and isfinite refuses "inf" and "nan", which strtof itself accepts.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
        return false;
    }
    *out = value;
    return true;
}

bool ParseLength(std::string_view token, uint32_t* out) {
    // Ten digits give at most 9999999999, so the 64-bit sum below can't overflow before the range
    // test. Leading zeros count towards the ten.
    if (token.empty() || token.size() > 10) return false;
    uint64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0x7FFFFFFFu) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// Reads the lines of one model text into a ModelData, collecting the errors.
class Reader {
public:
    explicit Reader(const std::string& source) : source_(source) {}

    // The number is stored before anything else because Error reads it from there. Blank lines and
    // # lines may stand before the header; the first other line must be the header itself.
    void Line(std::size_t number, std::string_view line) {
        number_ = number;
        std::vector<std::string_view> tokens = SplitBlanks(line);
        if (tokens.empty() || tokens[0][0] == '#') return;
        if (!headerSeen_) {
            headerSeen_ = true;
            if (tokens.size() != 2 || tokens[0] != kHeader || tokens[1] != kVersion) {
                Error("not a model file: the first line must be 'duskwold-model 1'");
                // Ends ParseModel's loop, so a file of another format gives this one error instead
                // of one for each of its lines.
                stop_ = true;
            }
            return;
        }
        std::string_view keyword = tokens[0];
        if (keyword == "node") {
            NodeLine(tokens);
        } else if (keyword == "socket") {
            SocketLine(tokens);
        } else if (keyword == "piece") {
            PieceLine(tokens);
        } else if (keyword == "anim") {
            AnimLine(tokens);
        } else if (keyword == "weightset") {
            WeightSetLine(tokens);
        } else {
            Error("unknown keyword '" + std::string(keyword.substr(0, 32)) + "'");
        }
    }

    // Counts the error even when its text is dropped: 25 bad lines give an errorCount of 25 and 20
    // messages.
    void Error(const std::string& what) {
        ++errorCount_;
        if (errors_.size() < kModelMaxErrors)
            errors_.push_back(source_ + ":" + std::to_string(number_) + ": " + what);
    }

    // Catches a text that ended without a header, such as an empty one or one of comments only,
    // which would otherwise pass as a model with no entries.
    void Finish() {
        if (!headerSeen_) {
            number_ = 1;
            Error("not a model file: the first line must be 'duskwold-model 1'");
        }
    }

    bool Stopped() const { return stop_; }
    ModelData& Model() { return model_; }
    std::vector<std::string>& Errors() { return errors_; }
    std::size_t ErrorCount() const { return errorCount_; }

private:
    // Checks the name and that no entry of its kind has it yet.
    bool Name(std::string_view name, const ModelData::NameIndex& index, std::size_t count,
              const char* kind) {
        if (name.size() > kModelMaxName) {
            Error(std::string(kind) + " name longer than " + std::to_string(kModelMaxName) +
                  " characters");
            return false;
        }
        // The keys are in lower case, so "Head" after "head" counts as a duplicate. The length
        // test above keeps the name echoed here short.
        if (index.count(Lower(name)) != 0) {
            Error("a second " + std::string(kind) + " named '" + std::string(name) + "'");
            return false;
        }
        // count is the number already stored: the 4096th entry still passes with 4095, the next
        // one is refused.
        if (count >= kModelMaxEntries) {
            Error("more than " + std::to_string(kModelMaxEntries) + " " + kind + " entries");
            return false;
        }
        return true;
    }

    // The counts include the keyword. Handlers call this first, since they then index tokens
    // without further checks.
    bool Fields(const std::vector<std::string_view>& tokens, std::size_t least, std::size_t most,
                const char* form) {
        if (tokens.size() < least || tokens.size() > most) {
            Error(std::string("expected '") + form + "'");
            return false;
        }
        return true;
    }

    // A position and optional pitch, yaw and roll in degrees from tokens[first].
    bool Transform(const std::vector<std::string_view>& tokens, std::size_t first,
                   EngineTransform* out) {
        // Angles left out stay 0, meaning no rotation. Six slots are enough because the callers
        // allow at most 9 tokens and start at token 3.
        float v[6] = {0, 0, 0, 0, 0, 0};
        for (std::size_t i = first; i < tokens.size(); ++i) {
            if (!ParseFloat(tokens[i], &v[i - first])) {
                Error("'" + std::string(tokens[i].substr(0, 32)) + "' is not a number");
                return false;
            }
        }
        out->position = EngineVector{v[0], v[1], v[2]};
        out->rotation = EulerDegreesToRotation(v[3], v[4], v[5]);
        return true;
    }

    void NodeLine(const std::vector<std::string_view>& tokens) {
        if (!Fields(tokens, 6, 9, "node NAME PARENT X Y Z [PITCH YAW ROLL]")) return;
        if (tokens.size() == 7 || tokens.size() == 8) {
            Error("a rotation needs all three of pitch, yaw and roll");
            return;
        }
        if (!Name(tokens[1], model_.nodeNames, model_.nodes.size(), "node")) return;
        ModelData::Node node;
        node.name = std::string(tokens[1]);
        if (tokens[2] != "-") {
            // The node's own name is not in the index yet, so it can't be its own parent. No cycle
            // can form, and a parent's number is always lower than its child's.
            auto parent = model_.nodeNames.find(Lower(tokens[2]));
            if (parent == model_.nodeNames.end()) {
                Error("parent '" + std::string(tokens[2].substr(0, kModelMaxName)) +
                      "' is not a node above this line");
                return;
            }
            node.parent = parent->second;
        }
        if (!Transform(tokens, 3, &node.local)) return;
        // The parent's model transform already covers its ancestors, so one Compose is enough.
        // With an unrotated parent at (0, 10, 0), a local position of (1, 2, 0) becomes (1, 12,
        // 0).
        node.model = node.parent == kModelNone
                         ? node.local
                         : Compose(model_.nodes[node.parent].model, node.local);
        // The size before push_back is the new node's number, and the name must be read before the
        // node is moved away. The other handlers keep the same order.
        model_.nodeNames.emplace(Lower(node.name), static_cast<uint32_t>(model_.nodes.size()));
        model_.nodes.push_back(std::move(node));
    }

    void SocketLine(const std::vector<std::string_view>& tokens) {
        if (!Fields(tokens, 6, 9, "socket NAME NODE X Y Z [PITCH YAW ROLL]")) return;
        if (tokens.size() == 7 || tokens.size() == 8) {
            Error("a rotation needs all three of pitch, yaw and roll");
            return;
        }
        if (!Name(tokens[1], model_.socketNames, model_.sockets.size(), "socket")) return;
        ModelData::Socket socket;
        socket.name = std::string(tokens[1]);
        auto node = model_.nodeNames.find(Lower(tokens[2]));
        if (node == model_.nodeNames.end()) {
            Error("node '" + std::string(tokens[2].substr(0, kModelMaxName)) +
                  "' is not a node above this line");
            return;
        }
        socket.node = node->second;
        if (!Transform(tokens, 3, &socket.local)) return;
        // Worked out once here, which is possible because the node's line was read earlier and its
        // model transform is final.
        socket.model = Compose(model_.nodes[socket.node].model, socket.local);
        model_.socketNames.emplace(Lower(socket.name),
                                   static_cast<uint32_t>(model_.sockets.size()));
        model_.sockets.push_back(std::move(socket));
    }

    void PieceLine(const std::vector<std::string_view>& tokens) {
        if (!Fields(tokens, 3, 3, "piece NAME shown|hidden")) return;
        if (tokens[2] != "shown" && tokens[2] != "hidden") {
            Error("a piece is 'shown' or 'hidden'");
            return;
        }
        if (!Name(tokens[1], model_.pieceNames, model_.pieces.size(), "piece")) return;
        model_.pieceNames.emplace(Lower(tokens[1]), static_cast<uint32_t>(model_.pieces.size()));
        model_.pieces.push_back(ModelData::Piece{std::string(tokens[1]), tokens[2] == "hidden"});
    }

    void AnimLine(const std::vector<std::string_view>& tokens) {
        if (!Fields(tokens, 6, 6, "anim NAME LENGTH_MS DIMX DIMY DIMZ")) return;
        ModelData::Anim anim;
        // Length and dimensions are checked before the name, so a line with several faults reports
        // the number first. Either way it gives a single error.
        if (!ParseLength(tokens[2], &anim.length)) {
            Error("the length must be a whole number of milliseconds from 0 to 2147483647");
            return;
        }
        float dims[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (!ParseFloat(tokens[3 + i], &dims[i]) || dims[i] < 0.0f) {
                Error("the dimensions must be numbers of 0 or more");
                return;
            }
        }
        if (!Name(tokens[1], model_.animNames, model_.anims.size(), "anim")) return;
        anim.name = std::string(tokens[1]);
        anim.dims = EngineVector{dims[0], dims[1], dims[2]};
        model_.animNames.emplace(Lower(anim.name), static_cast<uint32_t>(model_.anims.size()));
        model_.anims.push_back(std::move(anim));
    }

    void WeightSetLine(const std::vector<std::string_view>& tokens) {
        if (!Fields(tokens, 2, 2, "weightset NAME")) return;
        if (!Name(tokens[1], model_.weightSetNames, model_.weightSets.size(), "weightset")) {
            return;
        }
        model_.weightSetNames.emplace(Lower(tokens[1]),
                                      static_cast<uint32_t>(model_.weightSets.size()));
        model_.weightSets.emplace_back(tokens[1]);
    }

    // A reference, not a copy: the string must outlive the Reader, as ParseModel's parameter does.
    const std::string& source_;
    std::size_t number_ = 0;
    bool headerSeen_ = false;
    bool stop_ = false;
    ModelData model_;
    std::vector<std::string> errors_;
    std::size_t errorCount_ = 0;
};

}  // namespace

// A null name, an unknown one and one over the length limit all give kModelNone. No longer name
// can be in an index, so that case is answered without a lookup.
uint32_t ModelData::Find(const NameIndex& index, const char* name) {
    if (name == nullptr) return kModelNone;
    std::string_view text(name);
    if (text.size() > kModelMaxName) return kModelNone;
    auto it = index.find(Lower(text));
    return it != index.end() ? it->second : kModelNone;
}

// Expects a unit quaternion; another length would also scale the vector. For a quarter turn about
// z (z = w = 0.7071) and v = (1, 0, 0), t is (0, 1.4142, 0) and the result is (0, 1, 0).
EngineVector Rotate(const EngineRotation& q, const EngineVector& v) {
    // v + 2w(u x v) + 2 u x (u x v), with u the vector part of q.
    float tx = 2.0f * (q.y * v.z - q.z * v.y);
    float ty = 2.0f * (q.z * v.x - q.x * v.z);
    float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return EngineVector{v.x + q.w * tx + (q.y * tz - q.z * ty),
                        v.y + q.w * ty + (q.z * tx - q.x * tz),
                        v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

// The order of the arguments matters. With outer at (10, 0, 0) turned a quarter about z, an inner
// position of (1, 0, 0) turns to (0, 1, 0) and ends at (10, 1, 0).
EngineTransform Compose(const EngineTransform& outer, const EngineTransform& inner) {
    EngineTransform result;
    EngineVector moved = Rotate(outer.rotation, inner.position);
    result.position = EngineVector{outer.position.x + moved.x, outer.position.y + moved.y,
                                   outer.position.z + moved.z};
    result.rotation = MultiplyRotations(outer.rotation, inner.rotation);
    return result;
}

ModelParse ParseModel(std::string_view text, const std::string& source) {
    ModelParse parse;
    Reader reader(source);
    // Refused before any line is read, so the message has no line number and the count is set by
    // hand.
    if (text.size() > kModelMaxFileSize) {
        parse.errors.push_back(source + ": larger than " + std::to_string(kModelMaxFileSize) +
                               " bytes");
        parse.errorCount = 1;
        return parse;
    }
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size() && !reader.Stopped()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a newline; start then passes the end of the text and the loop
        // stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Accepts CRLF line ends. The '\r' goes before the length test and so does not count
        // towards the limit.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        if (line.find('\0') != std::string_view::npos) {
            // The empty line only passes the line number on to Error; nothing of the bad line is
            // parsed.
            reader.Line(number, "");
            reader.Error("a zero byte in the line");
        } else if (line.size() > kModelMaxLine) {
            reader.Line(number, "");
            reader.Error("line longer than " + std::to_string(kModelMaxLine) + " characters");
        } else {
            reader.Line(number, line);
        }
        start = end + 1;
    }
    if (!reader.Stopped()) reader.Finish();
    parse.errors = std::move(reader.Errors());
    parse.errorCount = reader.ErrorCount();
    // Testing the kept messages is enough, as the first error is always among them.
    if (parse.errors.empty()) parse.model = std::move(reader.Model());
    return parse;
}

}  // namespace platform::engine
