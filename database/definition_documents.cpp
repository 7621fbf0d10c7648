/*
 * Walks the class list for location and game definitions, looks up the documents their lists call
 * for, and turns the gaps into one line of text. DocumentSearch does the walk: ids pass a family
 * check where one applies, then Need looks the document up and follows it to its Script nodes. The
 * set of seen documents spans the whole walk, so a gap is reported once, under one record.
 * DescribeMissingDocuments then groups that list by class before it writes any text.
 */
#include "database/definition_documents.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "database/db_generator.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/generator_generate.h"
#include "database/record_factory.h"
#include "database/storage.h"
#include "foundation/text_document.h"

namespace {

// The names listed in a clause before the rest are only counted.
constexpr size_t kNamesShown = 6;

// Holds the state of one search. Run moves the result out, so an object serves for a single
// search.
class DocumentSearch {
public:
    std::vector<MissingDocument> Run() {
        const DbClassList& classes = DbRegistry::ClassList();
        for (int32_t i = 0; i < classes.Count(); ++i) {
            const auto* definition = dynamic_cast<const DbGenericGenerator*>(classes[i].definition);
            if (!definition) continue;
            const Atom id = definition->Id();
            // The game record contributes its Players alone and then skips the location steps, so
            // no document is asked for the game record itself.
            if (definition->Type.IsText("game")) {
                for (Atom player : TemplateReferenceList(*definition, AtomOf<"Players">()))
                    NeedIfFamily(player, "character", AtomOf<"Character">());
                continue;
            }
            if (!FamilyOf(definition->Type).IsText("location")) continue;
            Need(id, AtomOf<"Location">(), id, true);
            for (Atom character : TemplateReferenceList(*definition, AtomOf<"Characters">()))
                NeedIfFamily(character, "character", AtomOf<"Character">());
            for (const char* list : {"Props", "Exits", "Items"}) {
                // The first letter picks the family: 'P' gives prop, 'E' gives exit and anything
                // else item, so a further list name needs its own case here.
                const char* family = list[0] == 'P' ? "prop" : list[0] == 'E' ? "exit" : "item";
                for (Atom object : TemplateReferenceList(*definition, AtomTable::Intern(list)))
                    NeedIfFamily(object, family, AtomOf<"Object">());
            }
            // An event's document is its own choice; its Script nodes are not.
            for (Atom event : TemplateReferenceList(*definition, AtomOf<"Events">()))
                Need(event, AtomOf<"Object">(), event, false);
        }
        return std::move(missing_);
    }

private:
    // The family of the records of a kind (-1 for a kind the factory does
    // not make), asked once per kind.
    Atom FamilyOf(Atom kind) {
        const auto found = families_.find(kind.Value());
        if (found != families_.end()) return found->second;
        // The family is asked of a made record, so one is built with an invalid id and freed on
        // return. An empty family is cached too, which keeps a kind the factory cannot make from
        // being tried again.
        const std::unique_ptr<DbRoot> probe(CreateRecord(kind, Atom()));
        const Atom family = probe ? probe->GetFamily() : Atom();
        families_.emplace(kind.Value(), family);
        return family;
    }

    // The kind a definition makes: its "Type".
    static Atom KindOf(const DbGenerator* definition) {
        if (const auto* generic = dynamic_cast<const DbGenericGenerator*>(definition))
            return generic->Type;
        if (const auto* item = dynamic_cast<const DbItemGenerator*>(definition)) return item->Type;
        return Atom();
    }

    // An id without a definition, or one whose family differs from the one expected, is passed
    // over without a report.
    void NeedIfFamily(Atom id, const char* family, Atom className) {
        const DbGenerator* definition = DbRegistry::FindDefinition(id);
        if (definition && FamilyOf(KindOf(definition)).IsText(family))
            Need(id, className, id, true);
    }

    // The document (className, name) that the record needs (`required`) or
    // may have; a document found has its Script nodes looked for.
    void Need(Atom record, Atom className, Atom name, bool required) {
        // Marked before the lookup, found or not, so a later record wanting the same document
        // neither repeats the lookup nor adds a second entry.
        if (!seen_.insert(Key(className, name)).second) return;
        TextDocument* document = StorageFindBlock(className, name);
        if (!document) {
            if (required) missing_.push_back({record, className, name, Atom()});
            return;
        }
        // The document is shared: its Script nodes are collected first, and
        // it is left rewound.
        std::vector<Atom> nodes;
        const Atom skin = AtomOf<"skin">();
        const Atom scripts = AtomOf<"Scripts">();
        Atom kind;
        Atom block;
        while (document->NextBlockHeader(kind, block)) {
            if (kind != skin) continue;
            for (Atom node : document->GetAtomList(document->FindEntry(scripts)))
                if (node.IsValid()) nodes.push_back(node);
        }
        document->Rewind();
        const Atom script = AtomOf<"Script">();
        for (Atom node : nodes) {
            if (!seen_.insert(Key(script, node)).second) continue;
            if (!StorageFindBlock(script, node))
                missing_.push_back({record, script, node, className});
        }
    }

    // Class in the upper 32 bits, name in the lower: class 3 and name 5 give 3 * 2^32 + 5 =
    // 12884901893. The step through uint32_t stops a negative name from sign-extending over the
    // class.
    static uint64_t Key(Atom className, Atom name) {
        return static_cast<uint64_t>(static_cast<uint32_t>(className.Value())) << 32 |
               static_cast<uint32_t>(name.Value());
    }

    std::vector<MissingDocument> missing_;
    std::unordered_set<uint64_t> seen_;
    std::unordered_map<int32_t, Atom> families_;
};

// '<source folder>/<db>/<class>' in the last source, the first one searched.
std::string ClassFolder(Atom className) {
    SharedString folder;
    StorageSourceFolder(folder, StorageSourceCount() - 1);
    const SharedString database = JoinPath(folder, DatabaseName().Text());
    return JoinPath(database, className.Text()).CStr();
}

// Tells a class that no source holds from one that merely lacks some documents;
// DescribeMissingDocuments words the two cases differently.
bool AnySourceHoldsClass(Atom className) {
    for (int32_t i = 0; i < StorageSourceCount(); ++i) {
        const StorageSource* source = StorageSourceAt(i);
        if (!source) continue;
        for (Atom held : source->classes)
            if (held == className) return true;
    }
    return false;
}

// "a, b, c and 4 more".
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    const size_t shown = names.size() < kNamesShown ? names.size() : kNamesShown;
    for (size_t i = 0; i < shown; ++i) {
        // This " and " appears only when the whole list fits: three names give "a, b and c". With
        // seven, i + 1 stops at 6, so commas join the six shown and " and 1 more" follows.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    if (shown < names.size()) text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

std::string Needer(const MissingDocument& document) {
    std::string text = std::string("'") + document.record.Text() + "'";
    if (document.namedByClass.IsValid())
        text += std::string(" (by its ") + document.namedByClass.Text() + " document)";
    return text;
}

// Texts in the order first added, each once.
class DistinctTexts {
public:
    void Add(std::string text) {
        // insert copies the text into the set before push_back moves it, so both hold it whole.
        if (held_.insert(text).second) list_.push_back(std::move(text));
    }
    const std::vector<std::string>& List() const { return list_; }

private:
    std::vector<std::string> list_;
    std::unordered_set<std::string> held_;
};

// The documents missing of one class and the records that need them.
struct ClassMissing {
    Atom className;
    DistinctTexts names;
    DistinctTexts needers;
};

}  // namespace

std::vector<MissingDocument> FindMissingDefinitionDocuments() {
    return DocumentSearch().Run();
}

std::string DescribeMissingDocuments(const std::vector<MissingDocument>& missing) {
    // One clause per class, in the order first missing.
    std::vector<ClassMissing> classes;
    std::unordered_map<int32_t, size_t> classAt;
    for (const MissingDocument& document : missing) {
        // The index offered is the one a new entry will get, since emplace_back follows only when
        // the class is new. Indexes stay good when the vector grows, where pointers to its
        // elements would not.
        const auto [at, isNew] = classAt.emplace(document.className.Value(), classes.size());
        if (isNew) classes.emplace_back().className = document.className;
        ClassMissing& of = classes[at->second];
        of.names.Add(std::string("'") + document.name.Text() + ".hxm'");
        of.needers.Add(Needer(document));
    }
    std::vector<std::string> clauses;
    for (const ClassMissing& of : classes) {
        const Atom className = of.className;
        const std::string folder = ClassFolder(className);
        const std::vector<std::string>& names = of.names.List();
        const std::vector<std::string>& needers = of.needers.List();
        const std::string records =
            (needers.size() == 1 ? "the record " : "the records ") + Listed(needers);
        const std::string kind = std::string(className.Text()) + " document";
        if (!AnySourceHoldsClass(className)) {
            clauses.push_back("the class folder '" + folder + "' is missing: " + records +
                              (needers.size() == 1 ? " needs" : " need") + " the " + kind +
                              (names.size() == 1 ? " " : "s ") + Listed(names));
        } else if (names.size() == 1) {
            // The names carry their own quotes, so substr(1) drops the opening one: 'barrel.hxm'
            // becomes barrel.hxm' and closes the quote opened before the folder. The search lists
            // a document once, so one name has one needer and "needs" agrees.
            clauses.push_back(records + " needs the " + kind + " '" + folder + "/" +
                              names[0].substr(1) + ", which is missing");
        } else {
            clauses.push_back("the " + kind + "s " + Listed(names) + " are missing in '" + folder +
                              "': " + records + " need them");
        }
    }
    std::string text;
    for (const std::string& clause : clauses)
        text.append(text.empty() ? "" : "; ").append(clause);
    return text;
}
