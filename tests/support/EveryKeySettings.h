#pragma once

// A "settings.ini" that holds every key with a value other than its default, and a section of its own
// that the program does not know.
namespace velmaru::test {

inline const char16_t* const kEveryKey = uR"([Server]
Server=icecast.example
Port=8010
Type=1
Password=c2VjcmV0
[MasterVolume]
Level=-12.5
Mute=1
[Program]
Title=深夜のラジオ
Genre=トーク、ロック
Explain=説明文
URL=http://dj.example/
Mount=/night
DJ=dj#key
Charset=UTF-8
ICQ=1234
AIM=aim
IRC=#irc
Public=0
[Twitter]
EncryptedAccessToken=
EncryptedAccessTokenSecret=
TokenFingerPrint=
Opt.Tweet_Template=
[AutoConnect]
ReconnectEnable=1
ReconnectTime=25
[Meta]
Source=2
AutoSend=0
CustomUseURL=0
CustomUseFile=0
CustomUseWindowClass=1
URL=http://title.example/now
File=/tmp/title.txt
WindowClass=Winamp v1.x
CustomDisable=0
[Mixing]
LiveNew=800
PlayerNew=300
SkypeNew=200
VMixNew=100
[Stream]
UseMP3=0
UseOgg=1
UseAAC=0
MP3UseACM=0
MP3UseLame=1
MP3UseGogo=0
ACMIndex=-1
WriteWave=1
WriteEncoded=1
WriteFolder=/srv/rec
[MP3Encode]
Channel=1
Bitrate=128
SampleRate=44100
Phy=0
LPF=0
[OggEncode]
Quality=0.45
OggCodec=1
OpusBitrate=128
[AACEncode]
Bitrate=96
Type=1
[InternalSettings]
Mute=1
PlayerLevel=6
PlayerListenLevel=-2500
SkypeLevel=-30
VMixLevel=40
VMixNextNone=1
VMixLastID=rig_out
[LiveSettings]
Mute=1
LiveLevel=-3
UseEq=1
[LiveEq]
1=12
2=0
3=0
4=0
5=0
6=0
7=0
8=0
9=0
10=-7
[Livein]
UseGate=1
Gate=-40
UseLimitter=1
Limitter=-6.5
[ETC]
NotVerCheck=1
NaishoCode=secret
Device=Default Device
Font=
[Form1]
Left=40
Top=30
Right=915
Bottom=560
Maximized=1
[Custom]
Kept=as it was
)";

} // namespace velmaru::test
