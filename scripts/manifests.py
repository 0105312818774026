#!/usr/bin/env python3
"""Package-manager manifests of a release folder: a winget manifest set
(schema 1.6) and a Scoop manifest, both for the x64 and the x86 exe.

  manifests.py write DIST --version V --download-url TEMPLATE --homepage URL
               --download-page URL --fields JSON
  manifests.py check DIST [--version V]

TEMPLATE is the download folder with "$version" where the version goes; the
exes are TEMPLATE/Mnemora.exe and TEMPLATE/Mnemora-x86.exe. --fields is the
version resource as version_info.py prints it. check fails (exit 1) unless
every file parses, carries its required fields and names the hashes of the
exes in DIST.
"""
import hashlib
import json
import os
import re
import sys

PACKAGE_ID = "Mnemora.Mnemora"
LOCALE = "en-US"
SCHEMA = "1.6.0"
# Architecture names of each manager -> the file in the release folder.
EXES = {"x64": "Mnemora.exe", "x86": "Mnemora-x86.exe"}
SCOOP_ARCH = {"x64": "64bit", "x86": "32bit"}
SILENT = "-?install -silent"
WINGET_FILES = {
    "version": PACKAGE_ID + ".yaml",
    "installer": PACKAGE_ID + ".installer.yaml",
    "defaultLocale": PACKAGE_ID + ".locale." + LOCALE + ".yaml",
}
SCOOP_FILE = "mnemora.json"


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def q(text):
    """A YAML scalar in single quotes (the one escape is a doubled quote)."""
    return "'" + str(text).replace("'", "''") + "'"


def yaml_doc(kind, lines):
    head = ["# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json" % (kind, SCHEMA), ""]
    return "\n".join(head + lines + ["ManifestType: " + kind, "ManifestVersion: " + SCHEMA, ""])


def write(dist, version, template, homepage, page, fields):
    if "$version" not in template:
        raise SystemExit("manifests: the download address %r has no $version, so package managers could "
                         "not follow updates" % template)
    base = template.rstrip("/").replace("$version", version)
    urls = {arch: base + "/" + exe for arch, exe in EXES.items()}
    hashes = {arch: sha256(os.path.join(dist, exe)) for arch, exe in EXES.items()}
    ident = ["PackageIdentifier: " + PACKAGE_ID, "PackageVersion: " + q(version)]

    installers = []
    for arch in EXES:
        # Per user by default; all users through the installer's own switch,
        # for which it asks for elevation once.
        for scope, custom, elevation in (("user", None, None), ("machine", "-forall", "elevatesSelf")):
            installers += ["- Architecture: " + arch, "  Scope: " + scope,
                           "  InstallerUrl: " + q(urls[arch]), "  InstallerSha256: " + q(hashes[arch].upper())]
            if custom:
                installers += ["  InstallerSwitches:", "    Custom: " + q(custom),
                               "  ElevationRequirement: " + elevation]
    installer = yaml_doc("installer", ident + [
        "InstallerType: exe",
        "InstallModes:", "- interactive", "- silent", "- silentWithProgress",
        "InstallerSwitches:",
        "  Silent: " + q(SILENT),
        "  SilentWithProgress: " + q(SILENT),
        "  InstallLocation: " + q('-folder:"<INSTALLPATH>"'),
        "ExpectedReturnCodes:",
        "- InstallerReturnCode: 2", "  ReturnResponse: invalidParameter",
        "- InstallerReturnCode: 3", "  ReturnResponse: blockedByPolicy",
        "UpgradeBehavior: install",
        "Commands:", "- mnemora",
        "Installers:"] + installers)
    locale = yaml_doc("defaultLocale", ident + [
        "PackageLocale: " + LOCALE,
        "Publisher: " + q(fields["CompanyName"]),
        "PublisherUrl: " + q(homepage),
        "PackageName: " + q(fields["ProductName"]),
        "PackageUrl: " + q(page),
        "License: Freeware",
        "Copyright: " + q(fields["LegalCopyright"]),
        "ShortDescription: " + q(fields["FileDescription"]),
        "Moniker: mnemora",
        "Tags:", "- memory", "- ram", "- optimizer"])
    version_file = yaml_doc("version", ident + ["DefaultLocale: " + LOCALE])

    wdir = os.path.join(dist, "winget")
    os.makedirs(wdir, exist_ok=True)
    for kind, text in (("version", version_file), ("installer", installer), ("defaultLocale", locale)):
        with open(os.path.join(wdir, WINGET_FILES[kind]), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)

    auto = template.rstrip("/")
    scoop = {
        "version": version,
        "description": fields["FileDescription"],
        "homepage": page,
        "license": {"identifier": "Freeware", "url": page},
        "architecture": {SCOOP_ARCH[a]: {"url": urls[a] + "#/Mnemora.exe", "hash": hashes[a]} for a in EXES},
        "bin": "Mnemora.exe",
        "shortcuts": [["Mnemora.exe", fields["ProductName"]]],
        "checkver": {"url": page, "regex": re.escape(fields["ProductName"]) + r" ([\d.]+)"},
        "autoupdate": {"architecture": {SCOOP_ARCH[a]: {"url": auto + "/" + EXES[a] + "#/Mnemora.exe"}
                                        for a in EXES}},
    }
    sdir = os.path.join(dist, "scoop")
    os.makedirs(sdir, exist_ok=True)
    with open(os.path.join(sdir, SCOOP_FILE), "w", encoding="utf-8", newline="\n") as f:
        json.dump(scoop, f, indent=4, ensure_ascii=False)
        f.write("\n")


def _file_of(url):
    """The release file an address names (Scoop's "#/name" rename dropped)."""
    return url.split("#", 1)[0].rstrip("/").rsplit("/", 1)[-1]


def check(dist, version=None):
    bad = []
    have = {}
    for exe in EXES.values():
        p = os.path.join(dist, exe)
        if os.path.isfile(p):
            have[exe] = sha256(p)
        else:
            bad.append("%s is missing" % p)

    def need(doc, name, where):
        value = doc.get(name) if isinstance(doc, dict) else None
        if value in (None, "", [], {}):
            bad.append("%s: no %s" % (where, name))
        return value

    def hash_ok(url, digest, where):
        f = _file_of(str(url or ""))
        if f not in have:
            bad.append("%s: %s names %r, which is not a release file" % (where, url, f))
        elif str(digest or "").lower() != have[f]:
            bad.append("%s: hash %s is not that of %s (%s)" % (where, digest, f, have[f]))
        if not str(url or "").startswith("https://"):
            bad.append("%s: %s is not an https address" % (where, url))

    try:
        import yaml
    except ImportError:
        raise SystemExit("manifests: python3 has no yaml module (Debian: python3-yaml)")
    docs = {}
    for kind, name in WINGET_FILES.items():
        path = os.path.join(dist, "winget", name)
        try:
            with open(path, encoding="utf-8") as f:
                docs[kind] = yaml.safe_load(f)
        except (OSError, yaml.YAMLError) as e:
            bad.append("%s: not readable YAML (%s)" % (path, e))
            continue
        doc = docs[kind]
        if not isinstance(doc, dict):
            bad.append("%s: not a mapping" % name)
            docs[kind] = {}
            continue
        for field in ("PackageIdentifier", "PackageVersion", "ManifestType", "ManifestVersion"):
            need(doc, field, name)
        if doc.get("ManifestType") != kind:
            bad.append("%s: ManifestType is %r, not %r" % (name, doc.get("ManifestType"), kind))
        if str(doc.get("ManifestVersion")) != SCHEMA:
            bad.append("%s: ManifestVersion is %r, not %s" % (name, doc.get("ManifestVersion"), SCHEMA))
        if version is not None and str(doc.get("PackageVersion")) != version:
            bad.append("%s: PackageVersion is %r, not %r" % (name, doc.get("PackageVersion"), version))
    ids = {str(d.get("PackageIdentifier")) for d in docs.values() if isinstance(d, dict)}
    vers = {str(d.get("PackageVersion")) for d in docs.values() if isinstance(d, dict)}
    if len(ids) > 1 or len(vers) > 1:
        bad.append("winget: the files disagree on identifier or version: %s %s" % (sorted(ids), sorted(vers)))

    v = docs.get("version", {})
    loc = docs.get("defaultLocale", {})
    need(v, "DefaultLocale", "version file")
    if v.get("DefaultLocale") != loc.get("PackageLocale"):
        bad.append("winget: DefaultLocale %r has no locale file (%r)" % (v.get("DefaultLocale"), loc.get("PackageLocale")))
    for field in ("PackageLocale", "Publisher", "PackageName", "License", "ShortDescription"):
        need(loc, field, "locale file")

    inst = docs.get("installer", {})
    entries = need(inst, "Installers", "installer file") or []
    archs = set()
    for i, e in enumerate(entries if isinstance(entries, list) else []):
        where = "installer %d" % i
        if not isinstance(e, dict):
            bad.append(where + ": not a mapping")
            continue
        archs.add(need(e, "Architecture", where))
        if (e.get("InstallerType") or inst.get("InstallerType")) != "exe":
            bad.append(where + ": installer type is not exe")
        switches = dict(inst.get("InstallerSwitches") or {})
        switches.update(e.get("InstallerSwitches") or {})
        for s in ("Silent", "SilentWithProgress"):
            if switches.get(s) != SILENT:
                bad.append("%s: %s switch is %r, not %r" % (where, s, switches.get(s), SILENT))
        hash_ok(need(e, "InstallerUrl", where), need(e, "InstallerSha256", where), where)
    if not set(EXES) <= archs:
        bad.append("installer file: architectures %s, want %s" % (sorted(map(str, archs)), sorted(EXES)))

    path = os.path.join(dist, "scoop", SCOOP_FILE)
    try:
        with open(path, encoding="utf-8") as f:
            s = json.load(f)
    except (OSError, ValueError) as e:
        bad.append("%s: not readable JSON (%s)" % (path, e))
        s = {}
    if not isinstance(s, dict):
        bad.append("scoop: not an object")
        s = {}
    for field in ("version", "description", "homepage", "license", "bin", "shortcuts"):
        need(s, field, "scoop")
    if version is not None and s.get("version") != version:
        bad.append("scoop: version is %r, not %r" % (s.get("version"), version))
    arch = need(s, "architecture", "scoop") or {}
    cv = need(s, "checkver", "scoop") or {}
    if isinstance(cv, dict):
        need(cv, "url", "scoop checkver")
        need(cv, "regex", "scoop checkver")
    auto = ((need(s, "autoupdate", "scoop") or {}).get("architecture") or {})
    for a in SCOOP_ARCH.values():
        where = "scoop " + a
        entry = arch.get(a) if isinstance(arch, dict) else None
        if not isinstance(entry, dict):
            bad.append(where + ": missing")
            continue
        hash_ok(need(entry, "url", where), need(entry, "hash", where), where)
        follow = str((auto.get(a) or {}).get("url", ""))
        if "$version" not in follow or follow.replace("$version", str(s.get("version"))) != entry.get("url"):
            bad.append("%s: autoupdate address %r does not give %r" % (where, follow, entry.get("url")))

    for line in bad:
        print("manifests: " + line, file=sys.stderr)
    if not bad:
        print("manifests: winget set and Scoop manifest of %s are complete; hashes match %s"
              % (dist, ", ".join(sorted(have))))
    return 1 if bad else 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "write":
        opts = dict(zip(argv[2::2], argv[3::2]))
        try:
            write(argv[1], opts["--version"], opts["--download-url"], opts["--homepage"],
                  opts["--download-page"], json.loads(opts["--fields"]))
        except KeyError as e:
            print("manifests: write needs %s" % e, file=sys.stderr)
            return 2
        return check(argv[1], opts["--version"])
    if len(argv) in (2, 4) and argv[0] == "check":
        return check(argv[1], argv[3] if len(argv) == 4 and argv[2] == "--version" else None)
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
