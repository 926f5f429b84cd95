# shellcheck shell=bash disable=SC2154
# The private Icecast 2 of the scripts that run the whole program (tools/screenshot.sh, the broadcast
# benches): one configuration, listening on 127.0.0.1 only. Sourced; the caller sets "port" (port + 1
# is the SHOUTcast source port) and "source_password".

# write_icecast_config FOLDER OWNER NAME: FOLDER/icecast.xml, with logs under FOLDER/log; OWNER is
# the <changeowner> element needed when running as root (or empty); NAME tells whose server it is.
write_icecast_config() {
  local folder=$1 owner=$2 name=$3
  cat >"$folder/icecast.xml" <<EOF
<icecast>
  <location>$name</location><admin>$name@localhost</admin>
  <hostname>127.0.0.1</hostname>
  <limits><clients>100</clients><sources>20</sources><queue-size>1048576</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-size>65535</burst-size></limits>
  <authentication><source-password>$source_password</source-password>
    <relay-password>$source_password</relay-password>
    <admin-user>admin</admin-user><admin-password>$name-admin-secret</admin-password></authentication>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address>
    <shoutcast-mount>/live.mp3</shoutcast-mount></listen-socket>
  <paths><basedir>$folder</basedir><logdir>$folder/log</logdir><pidfile>$folder/icecast.pid</pidfile>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
EOF
}
