function WriteLine(command, key) {
		document.write("<tr><td>" +command+ "</td><td>" +key+ "</td></tr>")
	}