// Connection profiles: the file accounts.dat in the program's folder, one
// INI section per profile, named after the profile. Every window that
// reads or writes profiles holds its own TMemIniFile copy of the file.
// Here too: the one way a profile and the settings go into an FTP client.
#pragma once

#include "classlib/Inifiles.h"

class TFtpClient;

struct TProfile {
  String Name;  // the section name
  bool Proxy = false;
  bool Passive = false;
  String ProxyName;
  String HostName;
  String UserName;
  String PassWord;  // kept in plain text, as existing files have it
  String StartDir;  // empty: none
  int Port = 21;
  bool Anonymous = false;
  // The listing format 0..5; the profile manager also stores 6 (its blank
  // entry) and -1 (no selection).
  int ServerType = 0;
};

// Which window writes a profile; it decides the keys and their order.
enum TProfileWriter { pwProfileManager, pwWizard };

// The program's folder + "accounts.dat".
String ProfileFileName();

// The profile names in file order.
void ReadProfileNames(const TMemIniFile* ini, TStrings* names);
// A profile of the copy; a key that is absent, or not a number where a
// number belongs, gives the default of TProfile.
TProfile ReadProfile(const TMemIniFile* ini, const String& name);
// Sets the profile's keys in the copy. The profile manager writes Proxy,
// Passive, ProxyName, HostName, UserName, PassWord, StartDir, Port,
// Anonymous, ServerType; the wizard the same without StartDir and with Port
// 21. Keys of an existing section keep their place, other keys stay.
void WriteProfile(TMemIniFile* ini, const TProfile& profile, TProfileWriter writer);
// WriteProfile, then the whole copy to the file.
void SaveProfile(TMemIniFile* ini, const TProfile& profile, TProfileWriter writer);
// Erases the profile's section from the copy, then writes the copy to the
// file; the other sections keep their order.
void DeleteProfile(TMemIniFile* ini, const String& name);

// The password the anonymous boxes of the wizard and the profile manager
// put in: a placeholder e-mail address.
extern const char AnonymousPassword[];
// The server types in the order of their index.
extern const char* const ServerTypeNames[6];

// Loads the profile `name` of the copy and the settings into an FTP client,
// as every window that connects with a profile does; it does not connect.
// From the profile: ConnectionType (Proxy: ftpProxy, else ftpDirect),
// HostName, UserName, PassWord, ProxyServer (ProxyName), Port and passive
// data connections. From the settings: ShareMode (ShareAccess 0..3: deny
// none, deny read, deny write, exclusive; any other value deny none) and
// Timeout (TimeOut in seconds; below 1, 30). Every one of them is set, so
// nothing of a profile loaded earlier stays (the client itself keeps a proxy
// connection passive). Returns the profile for what the window keeps of it
// (ServerType, StartDir).
TProfile LoadClientProfile(TFtpClient* client, const TMemIniFile* ini, const String& name);
