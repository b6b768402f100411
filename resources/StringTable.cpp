/*
 * Looks up short texts by number, many of them one-line hints whose ids are those of controls on
 * the options pages. Both public functions read one constant map that is built on the first call:
 * one copies out a single text, the other lists the known ids. Nothing is formatted or changed on
 * the way out.
 */
#include "StringTable.h"

#include <map>

namespace {

// One text for the nine ids 1291 to 1299, so an edit here changes the hint of all the serial line
// controls.
constexpr const char* serialLineText = "see on-line help for important information on serial lines";

// The values point at string literals, which live as long as the program, so nothing has to be
// freed. Keep ids unique: a map holds one entry per key, and a repeated id would be dropped
// without an error. The %i and %s in 1272, 1274 and 1276 are words for the user to read, so never
// pass these texts as a printf format.
const std::map<unsigned long, const char*>& table() {
    static const std::map<unsigned long, const char*> entries{
        {1006, "items remaining in the camera queue"},
        {1211, "select the camera type being used"},
        {1212, "select this checkbox for advanced COM port selection"},
        {1213, "select the COM port to which your camera is connected"},
        {1214, "device name to use when opening the COM port"},
        {1215, "select the transfer rate supported by your camera"},
        {1216, "see on-line help for important information on pause"},
        {1217, "see on-line help for important information on timeout"},
        {1218, "see on-line help for important information on buffers"},
        {1221, "ignore images on the memory flash card"},
        {1222, "auto-convert Kodak DC120 .KDC files to .JPG format"},
        {1223, "keep minature thumbnail files of the images"},
        {1224, "see on-line help for important information on startup"},
        {1225, "show image on LCD display during transfer"},
        {1231, "auto-connect to camera when ZOTRA is first started"},
        {1232, "auto-download thumbnail images when connected"},
        {1233, "auto-download 4-bit thumbnail images"},
        {1234, "auto-download 24-bit thumbnail images"},
        {1235, "auto-download full images when connected"},
        {1236, "overwrite an image if the file already exists"},
        {1237, "delete an image from the camera after a successful transfer"},
        {1241, "directory in which images will be saved"},
        {1242, "delete failed or empty image files from the image transfer directory"},
        {1261, "click to obtain additional help on the currently selected item"},
        {1262, "click to accept current settings"},
        {1263, "click to cancel changes"},
        {1271, "select to run the script after a connection is established"},
        {1272, "insert %i to indicate the number of images in the camera"},
        {1273, "select to run the script after an image is transfered"},
        {1274, "insert %s to indicate the name of the image that was transfered"},
        {1275, "select to run the script after an image has been deleted"},
        {1276, "insert %s to indicate the name of the image that was deleted"},
        {1277, "select to run the script after the last image is deleted from the camera"},
        {1279, "select to run the script after disconnecting from the camera"},
        {1291, serialLineText},
        {1292, serialLineText},
        {1293, serialLineText},
        {1294, serialLineText},
        {1295, serialLineText},
        {1296, serialLineText},
        {1297, serialLineText},
        {1298, serialLineText},
        {1299, serialLineText},
    };
    return entries;
}

} // namespace

// An unknown id gives an empty string, not an error; for instance 1278 and 1280, two script
// fields, have no entry. No stored text is empty, so an empty result does mean that the id is
// unknown.
std::string stringResource(unsigned long id) {
    auto found = table().find(id);
    return found == table().end() ? std::string() : std::string(found->second);
}

std::vector<unsigned long> stringResourceIds() {
    std::vector<unsigned long> ids;
    // A std::map is walked in key order, so the ids come out ascending and without duplicates,
    // starting 1006, 1211, 1212.
    for (const auto& [id, text] : table())
        ids.push_back(id);
    return ids;
}
