Veli Derneði
Servis
Kantin
Belediye
